// Writing, reading and checking journal lines; the durable, shared append.
#include "journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <variant>

#include "journal/input_error.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::journal {
namespace {

// Turns results into sealed text lines, reads such a file back, and appends to it from a
// background thread. Opening takes the file lock, then either writes a fresh header or runs the
// whole file through the parser and compares its header with this run's; the descriptor and its
// lock then pass to a Journal. From there append only formats a line and adds it to a shared
// buffer. The writer thread takes that buffer in batches, writes and syncs each one, and raises
// the durable count that sync waits on. One mutex guards the buffer, the counters, the stop flag
// and the failure text.
constexpr std::string_view SealMark = " #";
constexpr std::size_t SealBytes = 2 + 8; // " #" and 8 hex digits

// The width is fixed, so a seal can be cut off a line by counting from its end: 255 gives
// "000000ff". The ninth byte holds snprintf's terminator.
std::string hex8(std::uint32_t value) {
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08x", value);
    return text.data();
}

std::uint32_t checksum(std::string_view body) {
    return static_cast<std::uint32_t>(puzzle::fnv1a64(body));
}

// The hash is taken before the mark is added, so it covers the body alone, which is what unseal
// hashes again. The newline comes last, so a write cut before it leaves an unterminated line.
std::string sealed(std::string body) {
    const std::string seal = hex8(checksum(body));
    body += SealMark;
    body += seal;
    body += '\n';
    return body;
}

// The line's body when its seal is whole and matches, else the reason it is not.
std::variant<std::string_view, std::string> unseal(std::string_view line) {
    // The length test comes first because the subtraction would wrap on a line shorter than a
    // seal. In a line of 30 bytes the mark must stand at 20 and 21, the digits fill 22 to 29, and
    // the body is the first 20.
    if (line.size() < SealBytes || line.substr(line.size() - SealBytes, 2) != SealMark)
        return std::string("no checksum at the end of the line");
    const std::string_view body = line.substr(0, line.size() - SealBytes);
    if (line.substr(line.size() - 8) != hex8(checksum(body)))
        return std::string("the checksum does not match the line");
    return body;
}

// Words split at single spaces; an empty word (two spaces, or one at an end) makes it fail.
std::optional<std::vector<std::string_view>> words_of(std::string_view body) {
    std::vector<std::string_view> words;
    std::size_t from = 0;
    for (;;) {
        const std::size_t space = body.find(' ', from);
        // With no space left, space is npos and the length runs past the end, so substr takes the
        // rest as the last word. After a trailing space, from equals the size, which substr
        // allows; the word is then empty and the split fails.
        const std::string_view word = body.substr(from, space - from);
        if (word.empty()) return std::nullopt;
        words.push_back(word);
        if (space == std::string_view::npos) return words;
        from = space + 1;
    }
}

// The value of "key=value", when the word has that key.
std::optional<std::string_view> value_of(std::string_view word, std::string_view key) {
    // The size test keeps the look at the character after the key in range. For the key "parts",
    // "parts=12" gives "12", "partsize=1" gives nothing, and "parts=" gives an empty value, left
    // to the field's own check.
    if (word.size() <= key.size() || word.substr(0, key.size()) != key || word[key.size()] != '=')
        return std::nullopt;
    return word.substr(key.size() + 1);
}

// Reads the fields by position, in the order header_line writes them. The version is compared
// before the fields are looked at, so a seven-word header of another format is refused for its
// version and not for a field.
std::variant<JournalHeader, std::string> parse_header(std::string_view body) {
    const auto words = words_of(body);
    if (!words || words->size() != 7 || (*words)[0] != JournalMagic)
        return std::string("not a cubepack journal header");
    if ((*words)[1] != std::to_string(JournalFileVersion))
        return "journal format " + std::string((*words)[1]) + ", this program writes " +
               std::to_string(JournalFileVersion);
    JournalHeader h;
    const auto fingerprint = value_of((*words)[2], "fingerprint");
    const auto parts = value_of((*words)[3], "parts");
    const auto method = value_of((*words)[4], "method");
    const auto group = value_of((*words)[5], "group");
    const auto shard = value_of((*words)[6], "shard");
    if (!fingerprint || !parts || !method || !group || !shard)
        return std::string("a header field is missing or out of place");
    const auto fp = parse_fingerprint(*fingerprint);
    // The limits are applied while parsing, so the casts to size_t and int below cannot change the
    // value.
    const auto count = parse_decimal(*parts, MaxPartCount);
    const auto order = parse_decimal(*group, MaxGroupOrder);
    if (!fp) return "bad fingerprint '" + std::string(*fingerprint) + "'";
    if (!count || !order) return std::string("bad part count or group order");
    h.identity = {*fp, static_cast<std::size_t>(*count), std::string(*method),
                  static_cast<int>(*order)};
    if (const std::string why = identity_problem(h.identity); !why.empty()) return why;
    const auto parsed = parse_shard(*shard);
    if (const auto* why = std::get_if<std::string>(&parsed)) return "bad shard: " + *why;
    h.shard = std::get<Shard>(parsed);
    return h;
}

// Applies only the general limits; whether the part exists in this job and has the right number of
// fixed counts needs the header, so take asks result_problem. "p 3 7 1" gives part 3 with 7
// packings and one fixed count.
std::variant<PartResult, std::string> parse_part(std::span<const std::string_view> words) {
    if (words.size() < 3) return std::string("a part line needs its number and count");
    PartResult r;
    const auto part = parse_decimal(words[1], MaxPartCount);
    const auto packings = parse_decimal(words[2]);
    if (!part || !packings) return std::string("bad part number or count");
    r.part = static_cast<std::uint32_t>(*part);
    r.packings = *packings;
    if (words.size() - 3 > static_cast<std::size_t>(MaxGroupOrder))
        return std::string("more fixed counts than any group has rotations");
    for (const std::string_view w : words.subspan(3)) {
        const auto f = parse_decimal(w);
        if (!f) return "bad fixed count '" + std::string(w) + "'";
        r.fixed.push_back(*f);
    }
    return r;
}

std::variant<JournalRun, std::string> parse_run(std::span<const std::string_view> words) {
    if (words.size() != 3) return std::string("a time line holds seconds and workers");
    JournalRun run;
    const std::string_view s = words[1];
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), run.seconds);
    const auto workers = parse_decimal(words[2], MaxWorkers);
    // from_chars alone would accept "1e5", "-0" and "inf". The whole word must be used and hold
    // digits and points only, so "12.500" passes while "12.5s" does not.
    if (error != std::errc{} || end != s.data() + s.size() || !std::isfinite(run.seconds) ||
        run.seconds < 0.0 || s.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::string("bad seconds");
    if (!workers || *workers == 0) return std::string("bad worker count");
    run.workers = static_cast<int>(*workers);
    return run;
}

// Takes a journal's lines one by one, as they are read, and keeps what they hold. A bad line
// waits: it is an error once another line follows it, and a torn write if it is the last.
class JournalParser {
public:
    explicit JournalParser(std::string name) : name_(std::move(name)) {}

    // start is the offset of the line's first byte and end the one just past its last. good_bytes
    // moves to end only when a line is accepted, so it marks where a torn tail can be cut off.
    void line(std::string_view text, bool terminated, std::uint64_t start, std::uint64_t end) {
        ++number_;
        if (pending_) throw InputError(where(pending_->number) + pending_->reason);
        const auto body = unseal(text);
        // A bad header throws at once instead of waiting as pending, because no later line can be
        // checked without the job's identity. The magic is tested before the seal, so that a file
        // of another kind is not called a damaged journal.
        if (number_ == 1) {
            if (text.substr(0, JournalMagic.size()) != JournalMagic)
                throw InputError(where(1) + "not a cubepack journal");
            if (const auto* why = std::get_if<std::string>(&body))
                throw InputError(where(1) + "damaged header: " + *why);
            if (!terminated) throw InputError(where(1) + "the header line is unterminated");
            const auto header = parse_header(std::get<std::string_view>(body));
            if (const auto* why = std::get_if<std::string>(&header))
                throw InputError(where(1) + *why);
            contents_.header = std::get<JournalHeader>(header);
            seen_.assign(contents_.header.identity.part_count, false);
            contents_.good_bytes = end;
            return;
        }
        std::string reason;
        // A line without its newline is refused even if its seal matches, since the next line
        // appended would run on from it.
        if (!terminated)
            reason = "the line is unterminated";
        else if (const auto* why = std::get_if<std::string>(&body))
            reason = *why;
        else
            reason = take(std::get<std::string_view>(body));
        if (!reason.empty()) {
            pending_ = Pending{number_, start, reason};
            return;
        }
        contents_.good_bytes = end;
    }

    void too_long() {
        ++number_;
        throw InputError(where(number_) + "a line of more than " +
                         std::to_string(MaxJournalLineBytes) + " bytes");
    }

    [[nodiscard]] bool has_header() const { return number_ > 0; }
    [[nodiscard]] const JournalHeader& header() const { return contents_.header; }

    // Moves the contents out, so it is called once, after the last line. If good lines end at byte
    // 300 and a torn one follows, good_bytes is 300 and the opener truncates there.
    JournalContents finish() {
        if (number_ == 0) throw InputError(name_ + ": empty, not a cubepack journal");
        if (pending_) {
            contents_.warning = where(pending_->number) + "dropped a torn last line (" +
                                pending_->reason + "): a run stopped while writing it";
            contents_.good_bytes = pending_->start;
        }
        return std::move(contents_);
    }

private:
    struct Pending {
        std::uint64_t number;
        std::uint64_t start;
        std::string reason;
    };

    std::string where(std::uint64_t number) const {
        return name_ + ":" + std::to_string(number) + ": ";
    }

    // A whole, sealed line: a reason for a line that cannot be a part or time line; a part
    // line that does not fit the header, or repeats a part, is an error straight away since
    // no crash writes one.
    std::string take(std::string_view body) {
        const auto words = words_of(body);
        if (!words) return "not a journal line";
        if ((*words)[0] == "p") {
            const auto parsed = parse_part(*words);
            if (const auto* why = std::get_if<std::string>(&parsed)) return *why;
            PartResult r = std::get<PartResult>(parsed);
            if (const std::string why = result_problem(contents_.header.identity, r); !why.empty())
                throw InputError(where(number_) + why);
            // result_problem has already refused a number outside the job, so the index is within
            // seen_. A repeated part would put its packings into the total twice.
            if (seen_[r.part])
                throw InputError(where(number_) + "part " + std::to_string(r.part) +
                                 " is recorded twice");
            seen_[r.part] = true;
            contents_.results.push_back(std::move(r));
            return {};
        }
        if ((*words)[0] == "t") {
            const auto parsed = parse_run(*words);
            if (const auto* why = std::get_if<std::string>(&parsed)) return *why;
            if (contents_.runs.size() == MaxJournalRuns)
                throw InputError(where(number_) + "more than " + std::to_string(MaxJournalRuns) +
                                 " runs");
            contents_.runs.push_back(std::get<JournalRun>(parsed));
            return {};
        }
        return "not a journal line";
    }

    std::string name_;
    std::uint64_t number_ = 0;
    JournalContents contents_;
    std::vector<bool> seen_;
    std::optional<Pending> pending_;
};

std::string system_reason() {
    return std::strerror(errno);
}

// Reads fd from its start to its end through the parser, refusing a file that outgrows what
// its header allows before reading it all.
JournalContents parse_fd(int fd, const std::string& name) {
    JournalParser parser(name);
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw InputError("cannot read " + name + ": " + system_reason());
    if (!S_ISREG(info.st_mode)) throw InputError(name + ": not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string line;
    std::uint64_t offset = 0;
    std::uint64_t start = 0;
    std::array<char, 64 * 1024> chunk{};
    for (;;) {
        // Reading by offset ignores the descriptor's own position. offset grows by one for each
        // byte consumed, so it serves both as the next read position and as the line ends given to
        // the parser.
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw InputError("cannot read " + name + ": " + system_reason());
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = chunk[static_cast<std::size_t>(i)];
            ++offset;
            if (c == '\n') {
                // Asked before the call, because line raises the count that has_header looks at.
                // The size is then tested once, as soon as the header gives the part count and
                // group order and before a part line is parsed.
                const bool first = !parser.has_header();
                parser.line(line, true, start, offset);
                if (first && size > journal_size_limit(parser.header()))
                    throw InputError(name + ": " + std::to_string(size) +
                                     " bytes, more than a journal of its header can hold");
                line.clear();
                start = offset;
            } else if (line.size() == MaxJournalLineBytes) {
                parser.too_long(); // no torn write is this long: an error wherever it is
            } else {
                line.push_back(c);
            }
        }
    }
    if (!line.empty()) parser.line(line, false, start, offset);
    return parser.finish();
}

// Syncing a new file need not make its directory entry durable, so the folder is synced too.
// "runs/a" gives "runs/", "/a" gives "/", and a bare "a" gives ".".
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
        // write may take fewer bytes than it was given, so what it took is dropped from the front
        // and the loop goes on with the rest. An interrupted call is simply repeated.
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return system_reason();
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return system_reason();
    return {};
}

// Empty when the run may continue the file. If several fields differ, the order decides which is
// named: the fingerprint comes first, as it covers the puzzle, the options and the format version.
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

// Closes the descriptor unless it was handed on.
struct FdGuard {
    int fd = -1;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// The same identity and shard must give the same bytes, because the opener compares a short file
// with the start of this line.
std::string header_line(const JournalHeader& header) {
    const JobIdentity& id = header.identity;
    return sealed(std::string(JournalMagic) + " " + std::to_string(JournalFileVersion) +
                  " fingerprint=" + fingerprint_text(id.fingerprint) +
                  " parts=" + std::to_string(id.part_count) + " method=" + id.method + " group=" +
                  std::to_string(id.group_order) + " shard=" + shard_text(header.shard));
}

// Part 3 with 7 packings and fixed counts 1 and 0 gets the body "p 3 7 1 0". Separators are single
// spaces, since words_of refuses an empty word.
std::string part_line(const PartResult& result) {
    std::string body = "p " + std::to_string(result.part) + " " + std::to_string(result.packings);
    for (const std::uint64_t f : result.fixed) {
        body += ' ';
        body += std::to_string(f);
    }
    return sealed(std::move(body));
}

std::string run_line(const JournalRun& run) {
    std::array<char, 64> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.3f", run.seconds);
    return sealed(std::string("t ") + seconds.data() + " " + std::to_string(run.workers));
}

// An upper bound, not the expected size. With group order 24 a part line takes at most 2 + 11 +
// 504 + 10 + 1 = 528 bytes, where the 504 covers the packings and 23 fixed counts.
std::uint64_t journal_size_limit(const JournalHeader& header) {
    // A part line: "p", its number, its count and group_order - 1 fixed counts, each at most
    // 20 digits and a space, and the seal.
    const std::uint64_t part_bytes =
        2 + 11 + 21 * static_cast<std::uint64_t>(header.identity.group_order) + SealBytes + 1;
    const std::uint64_t run_bytes = 64;
    return MaxJournalLineBytes + header.identity.part_count * part_bytes +
           MaxJournalRuns * run_bytes;
}

// Takes no lock and leaves the file as it is: a torn last line yields a warning but is not cut
// off.
JournalContents read_journal(const std::string& path) {
    FdGuard file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throw InputError("cannot open " + path + ": " + system_reason());
    return parse_fd(file.fd, path);
}

// Brings a file to the state that appending needs: locked, begun with this run's header and ending
// after a whole line. If a step throws, the guard closes the descriptor, which also gives up the
// lock.
struct JournalOpener {
    static OpenedJournal open(const std::string& path, const JournalHeader& want) {
        FdGuard file{::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644)};
        if (file.fd < 0)
            throw InputError("cannot open the journal " + path + ": " + system_reason());
        // Locked before the size is read or anything is cut, so two runs cannot repair or extend
        // one journal together. LOCK_NB makes a second run fail at once instead of waiting; the
        // lock stays with the descriptor until the Journal closes it.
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
        // An empty file matches as well, its zero bytes being the start of any header. A short
        // file with other content goes to the parser instead of being truncated, and so does one
        // as long as the header or longer.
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
            JournalContents contents = parse_fd(file.fd, path);
            if (const std::string why = header_difference(contents.header, want); !why.empty())
                throw InputError(path + ": " + why);
            if (!contents.warning.empty()) {
                // The torn bytes must go before anything is appended: with a further line after
                // them, the next read would refuse the whole journal.
                if (::ftruncate(file.fd, static_cast<off_t>(contents.good_bytes)) != 0 ||
                    ::fdatasync(file.fd) != 0)
                    throw InputError("cannot write the journal " + path + ": " + system_reason());
                opened.warning = std::move(contents.warning);
            }
            opened.recorded = std::move(contents.results);
        }
        opened.journal = std::make_unique<Journal>(Journal::Key{}, path, file.fd);
        // The Journal closes the descriptor from here on, so the guard must let go of it.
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
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return header.compare(0, size, start) == 0;
    }
};

OpenedJournal open_journal(const std::string& path, const JobIdentity& identity, Shard shard) {
    return JournalOpener::open(path, {identity, shard});
}

// Takes over the descriptor. The thread starts inside the initialiser list and uses the lock, the
// conditions and the buffer at once, so those members have to be constructed before writer_.
Journal::Journal(Key, std::string path, int fd)
    : path_(std::move(path)), fd_(fd), writer_([this] { write_queued(); }) {}

// Lets the writer drain what is queued before the descriptor is closed, hence join before close.
// The flag is set under the lock so that the writer cannot miss it between testing its condition
// and going to sleep. A write failure at this stage is not reported; a caller who must know calls
// sync first.
Journal::~Journal() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    queued_work_.notify_one();
    writer_.join();
    ::close(fd_);
}

void Journal::append(const PartResult& result) {
    queue(part_line(result));
}

void Journal::append_run(const JournalRun& run) {
    queue(run_line(run));
}

// Returns without waiting for the disk. A failure of the writer thread surfaces here, on the next
// line queued after it, and on every later one.
void Journal::queue(std::string line) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        if (!failure_.empty()) throw std::runtime_error(failure_);
        pending_ += line;
        ++queued_;
    }
    queued_work_.notify_one();
}

// Waits only for lines queued before the call: with 5 queued and 3 durable it returns once
// durable_ reaches 5, whatever others add meanwhile. After a failure it still succeeds if those
// lines had already been synced.
void Journal::sync() {
    std::unique_lock<std::mutex> guard(lock_);
    const std::uint64_t wanted = queued_;
    synced_.wait(guard, [&] { return durable_ >= wanted || !failure_.empty(); });
    if (durable_ < wanted) throw std::runtime_error(failure_);
}

// Lines that arrive during one sync gather in the buffer and share the next, so many workers do
// not cost a sync each. Stopping ends the loop only once the buffer is empty.
void Journal::write_queued() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        queued_work_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return; // stopping, with everything written
        const std::string batch = std::move(pending_);
        pending_.clear();
        // Noted together with the batch, under the same lock. Reading queued_ after the write
        // would also count lines queued in the meantime, and sync would return before they were on
        // disk.
        const std::uint64_t upto = queued_;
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
