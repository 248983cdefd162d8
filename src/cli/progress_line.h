// The progress line on standard error: when to show it, its text, and erasing it, even on Ctrl-C.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "workers/part_pool.h"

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
    double elapsed_seconds = 0.0; // since the run began, its tables' build too
    // The estimated work of the parts done and of all the run's parts (0: weigh each part
    // as one), and the time the parts have run, which the work done took.
    std::uint64_t work_done = 0;
    std::uint64_t work_total = 0;
    double search_seconds = 0.0;
};

// The snapshot of a pool's progress, elapsed_seconds since the run began.
ProgressSnapshot progress_snapshot(const PoolProgress& pool, double elapsed_seconds);

// One line without a line break, such as
// "  1234/8000 parts  153,210 packings  00:12 elapsed  ~00:31 left". What is left is the
// search time so far scaled by the work left over the work done, by the parts' estimated
// work where the snapshot has it, else by the parts ("?" before the first part is done).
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
    // Contract: idempotent; writes nothing unless the line is showing. Safe from any thread.
    void clear();
    // Runs write, which writes to another stream of the same terminal (standard output), with
    // the line erased first and the line's lock held, so that no output lands inside the
    // line; the next show() draws it again below. Returns what write returns. Safe from any
    // thread.
    int erase_for(const std::function<int()>& write);
    bool showing() const { return showing_; }

private:
    std::FILE* out_;
    int fd_; // the stream's descriptor, or -1 for a stream without one
    bool showing_ = false;
};

// Where mode wants a line on standard error: installs the interrupt cleanup, makes the line in
// `line` and returns the pool tick that shows it, with the time elapsed from this call on.
// Otherwise returns no tick. Call from the main thread before any worker starts.
ProgressTick start_progress(ProgressMode mode, std::optional<ProgressLine>& line);

// The pool tick that shows progress on line, with the time elapsed from this call on: one for
// each run, when a command runs several one after the other.
ProgressTick progress_tick(ProgressLine& line);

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
