// Texts of parts written in part order, whatever order the workers finish them in.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace cubepack::cli {

// Where the text goes. Returns 0 when every byte was taken, else the errno of the failure.
using TextWriter = std::function<int(std::string_view)>;

// Writes text to standard output, all of it or until a write fails.
int write_to_stdout(std::string_view text);

class OrderedOutput {
public:
    enum class End { Open, LimitReached, ReaderGone, WriteError };

    // line_limit 0 writes everything; otherwise the output ends after that many lines.
    OrderedOutput(TextWriter writer, std::uint64_t line_limit);

    // Safe to call from any worker. Keeps part's text until every earlier part has been
    // delivered, then writes it and every later one that is waiting.
    void deliver(std::uint32_t part, std::string text);

    // True once the output has ended: limit reached, reader gone or a write failed. The
    // workers look at it before each part so that the run stops soon after.
    bool closed() const { return closed_.load(std::memory_order_relaxed); }
    End end() const { return end_; }
    int error() const { return error_; } // the errno of a failed write
    std::uint64_t lines_written() const { return lines_; }

private:
    void write_in_order(std::string_view text);

    TextWriter writer_;
    std::uint64_t limit_;
    std::mutex lock_; // guards what follows
    std::map<std::uint32_t, std::string> waiting_;
    std::uint32_t next_ = 0;
    std::uint64_t lines_ = 0;
    End end_ = End::Open;
    int error_ = 0;
    std::atomic<bool> closed_{false};
};

} // namespace cubepack::cli
