// libFuzzer target: arbitrary bytes as a journal, through its reader and then merge.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "errors/input_error.h"
#include "journal/journal_file.h"
#include "journal/result_merge.h"

namespace {

using namespace cubepack::journal;

// The fuzzer reports an abort as a finding, like a sanitizer error.
void require(bool holds) {
    if (!holds) std::abort();
}

// The bytes in a file of memory, since the reader reads a file descriptor.
struct MemoryFile {
    int fd = ::memfd_create("journal", MFD_CLOEXEC);
    ~MemoryFile() { ::close(fd); }
};

// A journal that is read is one the writer could have written: each part once and fitting
// the header, its lines written again read back the same, and merge takes it as one input.
void check_read(const JournalContents& read, std::size_t size) {
    require(read.good_bytes <= size);
    require(read.runs.size() <= MaxJournalRuns);
    std::string again = header_line(read.header);
    for (const PartResult& r : read.results) {
        require(result_problem(read.header.identity, r).empty());
        again += part_line(r);
    }
    for (const JournalRun& run : read.runs) {
        require(run.workers >= 1 && run.workers <= MaxWorkers);
        again += run_line(run);
    }
    MemoryFile copy;
    require(::write(copy.fd, again.data(), again.size()) == static_cast<ssize_t>(again.size()));
    const JournalContents back = read_journal_fd(copy.fd, "again");
    require(back.results == read.results && back.runs.size() == read.runs.size());
    require(back.warning.empty());

    ResultInput in;
    in.name = "fuzz";
    in.journal = true;
    in.identity = read.header.identity;
    in.shard = read.header.shard;
    in.parts = read.results;
    const std::array<ResultInput, 2> twice{in, in};
    const MergeOutcome merged = merge_results(twice);
    require(!merged.problems.empty()); // every part it holds is given twice
    require(merged.parts == read.results.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file;
    require(file.fd >= 0);
    if (size > 0) require(::write(file.fd, data, size) == static_cast<ssize_t>(size));
    try {
        check_read(read_journal_fd(file.fd, "fuzz"), size);
    } catch (const InputError&) {
        // A refusal is a right answer for bytes that are no journal.
    }
    return 0;
}
