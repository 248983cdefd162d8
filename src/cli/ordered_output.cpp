// The ordered writer of parts' texts.
#include "cli/ordered_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cubepack::cli {

// Puts texts that arrive in any order into one stream in slot order, cut at a line limit. deliver,
// under the lock, writes the text whose turn it is and then those waiting directly behind it;
// write_in_order counts the lines and records why the output ended, after which later texts are
// dropped.
int write_to_stdout(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

OrderedOutput::OrderedOutput(TextWriter writer, std::uint64_t line_limit)
    : writer_(std::move(writer)), limit_(line_limit) {}

void OrderedOutput::deliver(std::uint32_t part, std::string text) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (part != next_) {
        waiting_.emplace(part, std::move(text));
        return;
    }
    write_in_order(text);
    ++next_;
    for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_;
         it = waiting_.erase(it), ++next_)
        write_in_order(it->second);
}

void OrderedOutput::write_in_order(std::string_view text) {
    if (end_ != End::Open || text.empty()) return;
    std::uint64_t lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    if (limit_ != 0 && lines_ + lines >= limit_) {
        // Cut the text just after its last line within the limit.
        std::size_t cut = 0;
        // With a limit of 5, 3 lines written and 4 in this text, left starts at 2 and cut ends
        // just past the second newline.
        for (std::uint64_t left = limit_ - lines_; left > 0; --left) cut = text.find('\n', cut) + 1;
        text = text.substr(0, cut);
        lines = limit_ - lines_;
        end_ = End::LimitReached;
    }
    if (const int error = writer_(text); error != 0) {
        end_ = error == EPIPE ? End::ReaderGone : End::WriteError;
        error_ = error;
    } else {
        lines_ += lines;
    }
    // An atomic flag beside end_, so that closed() can be asked without the lock.
    if (end_ != End::Open) closed_ = true;
}

} // namespace cubepack::cli
