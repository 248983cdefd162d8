// The lines of a journal: their text, the seal that checks each, and the reading of one.
//
// The form, one line each, every line ending in " #" and the 8 hex digits of its checksum
// (the low 32 bits of FNV-1a over the bytes before " #"):
//   cubepack-journal 2 fingerprint=<16 hex> parts=<count> method=<name> group=<order> shard=<I>/<N>
//   p <part> <packings> [<fixed count>...]        one finished part
//   t <seconds> <workers>                         one run that ended, for merge's timing
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "journal/job_identity.h"
#include "journal/shard.h"

namespace cubepack::journal {

// Raised with the layout of the lines and with JobFormatVersion: a journal of an older build
// is refused by its first word, never resumed into the wrong parts.
inline constexpr int JournalFileVersion = 5;
inline constexpr std::string_view JournalMagic = "cubepack-journal";
// The longest line a journal ever holds, a part line of a group of MaxGroupOrder with every
// count at 20 digits, has 1029 bytes (48 maps, counted up to reflection).
inline constexpr std::size_t MaxJournalLineBytes = 2048;
// Each run that ends adds one time line; more than this many means the file is not a journal.
inline constexpr std::size_t MaxJournalRuns = 100'000;

struct JournalHeader {
    JobIdentity identity;
    Shard shard;
};

struct JournalRun {
    double seconds = 0.0;
    int workers = 1;
};

// Each line as written, newline included.
std::string header_line(const JournalHeader& header);
std::string part_line(const PartResult& result);
std::string run_line(const JournalRun& run);

// The 8 hex digits that seal the part's line: a shard result carries them for each part, so
// that a part is checked the same way in either file.
std::string part_seal(const PartResult& result);

// The most bytes a journal of this header can hold; a bigger file is refused unread.
std::uint64_t journal_size_limit(const JournalHeader& header);

// The line's body, without its seal, when the seal is whole and matches; else the reason
// it is not.
std::variant<std::string_view, std::string> unseal(std::string_view line);

// A header's body as a header, checked field by field; else the reason it is not one.
std::variant<JournalHeader, std::string> parse_header(std::string_view body);

// Any other line's body as a part line or a time line; else the reason it is neither. A
// part line is not checked against the header here.
std::variant<PartResult, JournalRun, std::string> parse_record(std::string_view body);

} // namespace cubepack::journal
