// The progress line on standard error: when to show it, its text, and erasing it, even on Ctrl-C.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace cubepack::cli {

enum class ProgressMode { Auto, Always, Never };

// "auto", "always" or "never"; anything else is no mode.
std::optional<ProgressMode> parse_progress_mode(std::string_view text);

// Adds `--progress auto|always|never` to a subcommand, stored in `mode` (which holds the
// default until then, and must outlive the parse); a bad value is a usage error naming
// the option.
CLI::Option* add_progress_option(CLI::App& app, ProgressMode& mode);

// Auto shows the line only when `fd` is a terminal.
bool progress_wanted(ProgressMode mode, int fd);

struct ProgressSnapshot {
    std::uint64_t parts_done = 0;
    std::uint64_t parts_total = 0;
    std::uint64_t packings = 0;   // found so far
    double elapsed_seconds = 0.0; // since the search began
};

// One line without a line break, such as
// "  1234/8000 parts  153,210 packings  00:12 elapsed  ~00:31 left". What is left is the
// elapsed time scaled by the parts left over the parts done ("?" before the first part).
// Times read mm:ss, or h:mm:ss from an hour on, and stop at 99:59:59.
std::string format_progress(const ProgressSnapshot& snapshot);

// Owns the progress line on a stream (standard error, normally): show() rewrites it in
// place, clear() erases it, and so does the destructor. The caller limits how often it is
// shown. One line at a time in the process: while this one is on a terminal,
// install_interrupt_cleanup's signal thread knows where to erase it.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* out);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const ProgressSnapshot& snapshot);
    // Contract: idempotent; writes nothing unless the line is showing.
    void clear();
    bool showing() const { return showing_; }

private:
    std::FILE* out_;
    int fd_; // the stream's descriptor, or -1 for a stream without one
    bool showing_ = false;
};

// The bytes that rewrite and erase the line: back to its start, then erase to its end.
inline constexpr std::string_view LineStart = "\r";
inline constexpr std::string_view EraseToEnd = "\x1b[K";
inline constexpr std::string_view EraseLine = "\r\x1b[K";

// Takes SIGINT and SIGTERM in a thread of their own: each erases a showing progress line
// and then ends the process by the same signal, as if nothing had caught it (a shell sees
// 130 for Ctrl-C); nothing else is written. A signal that the process was started ignoring
// (as with nohup) stays ignored. Call once, from the main thread, before the first line is
// shown and before any other thread starts: the signals are blocked in the calling thread,
// and so in every thread it starts after.
void install_interrupt_cleanup();

} // namespace cubepack::cli
