// The journal's durable, shared append, and its opening for one job and shard.
#include "journal/journal_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "errors/input_error.h"
#include "journal/journal_reader.h"
#include "journal/posix_file.h"

namespace cubepack::journal {
namespace {

// Makes a newly created name durable: the file's own sync covers its data, while its entry belongs
// to the folder. "runs/a" gives "runs/", "/a" gives "/", and a bare "a" gives the current folder.
// A failure here is not reported.
void sync_folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // some file systems refuse; the file itself is synced all the same
    ::fsync(fd);
    ::close(fd);
}

// Empty, or the reason the bytes could not all be written and synced.
std::string write_and_sync(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take fewer bytes than it was offered, so the loop goes on with the rest; an
        // interrupted call took nothing and is simply repeated.
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return system_reason();
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    // One sync covers the whole batch, however many lines it holds, which is what keeps appending
    // cheap.
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return system_reason();
    return {};
}

// Names only the first field that differs, so the order of the tests decides the message; an empty
// answer lets the run resume this journal. The fingerprint goes first because a different job may
// differ in the later fields too.
std::string header_difference(const JournalHeader& file, const JournalHeader& run) {
    const JobIdentity& a = file.identity;
    const JobIdentity& b = run.identity;
    if (a.fingerprint != b.fingerprint)
        return "a journal of another job (fingerprint " + fingerprint_text(a.fingerprint) +
               ", this run's is " + fingerprint_text(b.fingerprint) +
               "): another puzzle, --all, split or program version; give this run another file";
    if (a.part_count != b.part_count)
        return "the journal's job has " + std::to_string(a.part_count) + " parts, this run's " +
               std::to_string(b.part_count);
    if (a.method != b.method)
        return "the journal's job counts by " + a.method + ", this run by " + b.method;
    if (a.group_order != b.group_order)
        return "the journal's group order is " + std::to_string(a.group_order) + ", this run's " +
               std::to_string(b.group_order);
    if (file.shard != run.shard)
        return "the journal of shard " + shard_text(file.shard) + ", this run is shard " +
               shard_text(run.shard);
    return {};
}

} // namespace

struct JournalOpener {
    static OpenedJournal open(const std::string& path, const JournalHeader& want) {
        // Opened without O_TRUNC, since the contents must survive until they are known to belong
        // to this job. O_APPEND puts each write at the current end, so no seek is needed after the
        // truncations below.
        FdGuard file{::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
        if (file.fd < 0)
            throw InputError("cannot open the journal " + path + ": " + system_reason());
        // Taken before the size is read or a byte is changed, so two runs cannot both repair or
        // start the file. The lock belongs to the open descriptor and lasts until the Journal
        // closes it.
        if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            throw InputError(errno == EWOULDBLOCK
                                 ? path + ": the journal is in use by another run"
                                 : "cannot lock the journal " + path + ": " + system_reason());
        struct stat info {};
        if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
            throw InputError(path + ": not a regular file");

        OpenedJournal opened;
        const std::string header = header_line(want);
        const auto size = static_cast<std::size_t>(info.st_size);
        // An empty file counts as the start of any header. With a header of 120 bytes, a file
        // holding its first 50 starts anew, while 50 other bytes go to the reader, which refuses
        // them.
        if (size < header.size() && starts_header(file.fd, header, size)) {
            // New, or a header that a crash cut short: nothing was recorded yet.
            if (size > 0)
                opened.warning = path + ":1: the header was cut short; the journal starts anew";
            if (::ftruncate(file.fd, 0) != 0)
                throw InputError("cannot write the journal " + path + ": " + system_reason());
            if (const std::string why = write_and_sync(file.fd, header); !why.empty())
                throw InputError("cannot write the journal " + path + ": " + why);
            sync_folder_of(path);
        } else {
            JournalContents contents = read_journal_fd(file.fd, path);
            // Compared before the truncation below, so that a journal of another job or shard is
            // never altered.
            if (const std::string why = header_difference(contents.header, want); !why.empty())
                throw InputError(path + ": " + why);
            if (!contents.warning.empty()) {
                // Without this cut the next line would be joined to the torn one, and the reader
                // would then meet a bad line before the last, which it treats as an error.
                if (::ftruncate(file.fd, static_cast<off_t>(contents.good_bytes)) != 0 ||
                    ::fdatasync(file.fd) != 0)
                    throw InputError("cannot write the journal " + path + ": " + system_reason());
                opened.warning = std::move(contents.warning);
            }
            opened.recorded = std::move(contents.results);
        }
        // Until the Journal is built the guard owns the descriptor, and closes it if the writer
        // thread cannot start. Afterwards the Journal closes it, so the guard must let go or it
        // would be closed twice.
        opened.journal = std::make_unique<Journal>(Journal::Key{}, path, file.fd);
        file.fd = -1;
        return opened;
    }

    // Whether the file's size bytes are the start of header.
    static bool starts_header(int fd, const std::string& header, std::size_t size) {
        std::string start(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd, start.data() + got, size - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            // An error or an early end of file answers false, which leaves the file untouched and
            // hands it to the reader.
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return header.compare(0, size, start) == 0;
    }
};

OpenedJournal open_journal(const std::string& path, const JobIdentity& identity, Shard shard) {
    return JournalOpener::open(path, {identity, shard});
}

Journal::Journal(Key, std::string path, int fd)
    : path_(std::move(path)), fd_(fd), writer_([this] { write_queued(); }) {}

Journal::~Journal() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so that the writer cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    queued_work_.notify_one();
    // The writer still uses the descriptor for the last batch, so it is joined before the close.
    writer_.join();
    ::close(fd_);
}

void Journal::append(const PartResult& result) {
    queue(part_line(result));
}

void Journal::append_run(const JournalRun& run) {
    queue(run_line(run));
}

void Journal::queue(std::string line) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // A failure is permanent: the writer thread has ended by then, so a line accepted now
        // would never be written.
        if (!failure_.empty()) throw std::runtime_error(failure_);
        pending_ += line;
        ++queued_;
    }
    queued_work_.notify_one();
}

void Journal::sync() {
    std::unique_lock<std::mutex> guard(lock_);
    // Fixes the goal at the moment of the call; lines that other threads queue later do not
    // prolong the wait.
    const std::uint64_t wanted = queued_;
    synced_.wait(guard, [&] { return durable_ >= wanted || !failure_.empty(); });
    // Tests the lines, not the failure: if all the wanted ones reached the disk and only a later
    // batch failed, this call still succeeds.
    if (durable_ < wanted) throw std::runtime_error(failure_);
}

void Journal::write_queued() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // The condition is tested before sleeping, so lines queued during a sync are taken at once
        // even though their notification found nobody waiting.
        queued_work_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return; // stopping, with everything written
        const std::string batch = std::move(pending_);
        pending_.clear();
        const std::uint64_t upto = queued_;
        // Released for the slow part, so that append never waits on the disk.
        guard.unlock();
        const std::string why = write_and_sync(fd_, batch);
        guard.lock();
        if (!why.empty()) {
            // Nothing more is written: the lines after a failed one would not be read back.
            failure_ = "cannot write the journal " + path_ + ": " + why;
            synced_.notify_all();
            return;
        }
        durable_ = upto;
        synced_.notify_all();
    }
}

} // namespace cubepack::journal
