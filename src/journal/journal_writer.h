// Writing a journal: opened for one job and shard, appended from any thread, each line on disk
// about one sync after it is queued.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_lines.h"

namespace cubepack::journal {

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
