// The journal of a long count: one self-checking text line per finished part, on disk about
// one sync after the part ends, so that a crash loses only the parts in flight and the lines
// of the sync under way.
//
// The form, one line each, every line ending in " #" and the 8 hex digits of its checksum
// (the low 32 bits of FNV-1a over the bytes before " #"):
//   cubepack-journal 1 fingerprint=<16 hex> parts=<count> method=<name> group=<order> shard=<I>/<N>
//   p <part> <packings> [<fixed count>...]        one finished part
//   t <seconds> <workers>                         one run that ended, for merge's timing
// A last line that is unterminated or fails its check is what a crash mid-write leaves: it is
// dropped with a warning. Any other bad line means the file is not a journal as written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "journal/job_identity.h"
#include "journal/shard.h"

namespace cubepack::journal {

inline constexpr int JournalFileVersion = 1;
inline constexpr std::string_view JournalMagic = "cubepack-journal";
// The longest line a journal ever holds, a part line of a group of MaxGroupOrder with every
// count at 20 digits, has 528 bytes.
inline constexpr std::size_t MaxJournalLineBytes = 1024;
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

struct JournalContents {
    JournalHeader header;
    std::vector<PartResult> results; // in the order they were written
    std::vector<JournalRun> runs;
    std::uint64_t good_bytes = 0; // up to the end of the last whole line kept
    std::string warning;          // "FILE:LINE: ..." when a torn last line was dropped
};

// Each line as written, newline included.
std::string header_line(const JournalHeader& header);
std::string part_line(const PartResult& result);
std::string run_line(const JournalRun& run);

// The most bytes a journal of this header can hold; a bigger file is refused unread.
std::uint64_t journal_size_limit(const JournalHeader& header);

// Contract: reads the journal at path in bounded memory and checks every line against its
// header. Throws InputError "PATH:LINE: reason" (or "PATH: reason") for a file that cannot be
// read, is not a journal, holds a bad line before its last or one part twice.
JournalContents read_journal(const std::string& path);

// A journal open for appending. Its appends may come from any thread at once.
class Journal {
    struct Key {}; // only the opener makes one

public:
    // Starts the journal's writer thread; throws std::system_error when it cannot start.
    Journal(Key, std::string path, int fd);
    // Writes and syncs what is queued (a failure there goes unreported: call sync first to
    // see it), then closes the file.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Queues the line and returns at once. The journal's own thread writes and fdatasyncs
    // the queue over and over, everything queued meanwhile in one go, so a line is on disk
    // about one sync after it was queued and the workers never wait on the disk. Throws
    // std::runtime_error once a write has failed.
    void append(const PartResult& result);
    void append_run(const JournalRun& run);

    // Returns once everything queued so far is on disk; throws std::runtime_error naming the
    // file and the reason when a write failed.
    void sync();

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    friend struct JournalOpener;
    void queue(std::string line);
    void write_queued();

    std::string path_;
    int fd_ = -1;
    std::mutex lock_; // guards what follows
    std::condition_variable queued_work_;
    std::condition_variable synced_;
    std::string pending_; // lines queued for the next sync
    std::uint64_t queued_ = 0;
    std::uint64_t durable_ = 0;
    bool stopping_ = false;
    std::string failure_;
    std::thread writer_; // last: it starts once everything above is set up
};

struct OpenedJournal {
    std::unique_ptr<Journal> journal;
    std::vector<PartResult> recorded; // what earlier runs finished
    std::string warning;              // a torn last line that was dropped, or empty
};

// Contract: opens the journal at path for a run of this identity and shard, creating it
// (header synced, with its folder) when missing or empty, and takes an exclusive lock on it
// for as long as it stays open. A torn last line is dropped: truncated away before anything
// is appended. Throws InputError naming the file for one that cannot be read or written, is
// not a journal, is locked by another run, or belongs to another job or shard (the message
// says which field differs); the file is then left as it was.
OpenedJournal open_journal(const std::string& path, const JobIdentity& identity, Shard shard = {});

} // namespace cubepack::journal
