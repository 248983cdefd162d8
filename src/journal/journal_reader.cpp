// Reading a journal line by line, and what its lines hold.
#include "journal/journal_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>

#include "errors/input_error.h"
#include "journal/posix_file.h"

namespace cubepack::journal {
namespace {

// Takes a journal's lines one by one, as they are read, and keeps what they hold. A bad line
// waits: it is an error once another line follows it, and a torn write if it is the last.
class JournalParser {
public:
    explicit JournalParser(std::string name) : name_(std::move(name)) {}

    void line(std::string_view text, bool terminated, std::uint64_t start, std::uint64_t end) {
        ++number_;
        if (pending_) throw InputError(where(pending_->number) + pending_->reason);
        const auto body = unseal(text);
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
            contents_.good_bytes = end;
            return;
        }
        std::string reason;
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
        auto record = parse_record(body);
        if (const auto* why = std::get_if<std::string>(&record)) return *why;
        if (auto* r = std::get_if<PartResult>(&record)) {
            if (const std::string why = result_problem(contents_.header.identity, *r); !why.empty())
                throw InputError(where(number_) + why);
            if (!seen_.insert(r->part).second)
                throw InputError(where(number_) + "part " + std::to_string(r->part) +
                                 " is recorded twice");
            contents_.results.push_back(std::move(*r));
            return {};
        }
        if (contents_.runs.size() == MaxJournalRuns)
            throw InputError(where(number_) + "more than " + std::to_string(MaxJournalRuns) +
                             " runs");
        contents_.runs.push_back(std::get<JournalRun>(record));
        return {};
    }

    std::string name_;
    std::uint64_t number_ = 0;
    JournalContents contents_;
    std::unordered_set<std::uint32_t> seen_; // as many as were read, not as the header claims
    std::optional<Pending> pending_;
};

} // namespace

// Reads fd from its start to its end through the parser, refusing a file that outgrows what
// its header allows before reading it all.
JournalContents read_journal_fd(int fd, const std::string& name) {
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

JournalContents read_journal(const std::string& path) {
    FdGuard file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throw InputError("cannot open " + path + ": " + system_reason());
    return read_journal_fd(file.fd, path);
}

} // namespace cubepack::journal
