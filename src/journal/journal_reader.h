// Reading a journal back: every line checked, in bounded memory, a torn last line dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_lines.h"

namespace cubepack::journal {

struct JournalContents {
    JournalHeader header;
    std::vector<PartResult> results; // in the order they were written
    std::vector<JournalRun> runs;
    std::uint64_t good_bytes = 0; // up to the end of the last whole line kept
    std::string warning;          // "FILE:LINE: ..." when a torn last line was dropped
};

// Contract: reads the journal at path in bounded memory and checks every line against its
// header. Throws InputError "PATH:LINE: reason" (or "PATH: reason") for a file that cannot be
// read, is not a journal, holds a bad line before its last or one part twice.
JournalContents read_journal(const std::string& path);

// The same for a journal already open as fd (read from its start, whatever its offset),
// named name in the messages.
JournalContents read_journal_fd(int fd, const std::string& name);

} // namespace cubepack::journal
