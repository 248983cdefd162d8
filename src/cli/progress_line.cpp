// The progress line: its option, its text, rewriting it in place and erasing it on a signal.
#include "cli/progress_line.h"

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace cubepack::cli {
namespace {

// Ctrl-C and SIGTERM are not taken by an asynchronous handler: they stay blocked in every
// thread, and one thread of their own waits for them with sigwait(). A handler runs on
// whichever thread the kernel picks, and under ThreadSanitizer only once that thread
// reaches one of its interception points; a signal deferred like that has been seen to be
// lost altogether when it landed just before a blocking call, leaving the process waiting
// for good. A waiting thread takes each signal synchronously, whatever the others do.
//
// The line's writer and that thread share this lock: show() and clear() hold it while they
// write, and the signal thread holds it from the erase to the end of the process, so that
// its erase never lands inside a line and no line comes after it. The mutex is trivially
// destructible, so that a signal while the process exits finds it still usable.
std::mutex line_lock;
int showing_fd = -1; // the descriptor that a line is showing on, or -1; under line_lock

// How long the signal thread waits for a writer to finish its line: a terminal that has
// stopped output (Ctrl-S) must not keep Ctrl-C from ending the process.
constexpr auto WriterGrace = std::chrono::seconds(1);

// Times stop here, so that the line keeps its width whatever the estimate says.
constexpr double MaxClockSeconds = 99 * 3600 + 59 * 60 + 59;

std::string clock_text(double seconds) {
    const int whole = std::isfinite(seconds) && seconds > 0
                          ? static_cast<int>(std::min(seconds, MaxClockSeconds))
                          : 0;
    char text[32];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%02d:%02d", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

[[noreturn]] void erase_and_reraise(int signal_number) {
    bool locked = false;
    for (auto waited = std::chrono::milliseconds(0);
         !(locked = line_lock.try_lock()) && waited < WriterGrace;
         waited += std::chrono::milliseconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (locked && showing_fd >= 0) {
        // The process is ending: a write that fails or falls short is left as it is.
        [[maybe_unused]] const ssize_t written =
            ::write(showing_fd, EraseLine.data(), EraseLine.size());
    }
    // The default action, taken in this thread: the process ends with the status that
    // the signal gives (a shell sees 130 for Ctrl-C), as if there were no cleanup.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    std::_Exit(128 + signal_number); // not reached: the default action ends the process
}

} // namespace

std::optional<ProgressMode> parse_progress_mode(std::string_view text) {
    if (text == "auto") return ProgressMode::Auto;
    if (text == "always") return ProgressMode::Always;
    if (text == "never") return ProgressMode::Never;
    return std::nullopt;
}

CLI::Option* add_progress_option(CLI::App& app, ProgressMode& mode) {
    const CLI::Validator known_mode(
        [](std::string& text) {
            return parse_progress_mode(text) ? std::string{}
                                             : "'" + text + "' is not auto, always or never";
        },
        "");
    return app
        .add_option_function<std::string>(
            "--progress", [&mode](const std::string& text) { mode = *parse_progress_mode(text); },
            "A progress line on standard error (auto: when that is a terminal)")
        ->check(known_mode)
        ->type_name("auto|always|never")
        ->default_str("auto");
}

bool progress_wanted(ProgressMode mode, int fd) {
    switch (mode) {
    case ProgressMode::Always:
        return true;
    case ProgressMode::Never:
        return false;
    case ProgressMode::Auto:
        break;
    }
    return ::isatty(fd) == 1;
}

ProgressSnapshot progress_snapshot(const PoolProgress& pool, double elapsed_seconds) {
    return {pool.parts_done, pool.parts_total, pool.packings, elapsed_seconds,
            pool.work_done,  pool.work_total,  pool.seconds};
}

std::string format_progress(const ProgressSnapshot& snapshot) {
    const bool weighed = snapshot.work_total > 0;
    const std::uint64_t done = weighed ? snapshot.work_done : snapshot.parts_done;
    const std::uint64_t total = weighed ? snapshot.work_total : snapshot.parts_total;
    // A snapshot without the search's own time (a caller that only times the whole run)
    // scales that instead.
    const double seconds = weighed ? snapshot.search_seconds : snapshot.elapsed_seconds;
    std::string left = "?";
    if (snapshot.parts_done > 0 && done > 0) {
        const std::uint64_t work_left = total > done ? total - done : 0;
        // Rounded to the nearest second, not cut down like the time elapsed: the last seconds
        // of a run are where a cut shows most (2.6 s left shown as 00:02 is 23 % short).
        left = "~" + clock_text(std::round(seconds * static_cast<double>(work_left) /
                                           static_cast<double>(done)));
    }
    return "  " + std::to_string(snapshot.parts_done) + "/" + std::to_string(snapshot.parts_total) +
           " parts  " + std::to_string(snapshot.packings) +
           (snapshot.packings == 1 ? " packing  " : " packings  ") +
           clock_text(snapshot.elapsed_seconds) + " elapsed  " + left + " left";
}

ProgressLine::ProgressLine(std::FILE* out) : out_(out), fd_(::fileno(out)) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::show(const ProgressSnapshot& snapshot) {
    const std::string line =
        std::string(LineStart) + format_progress(snapshot) + std::string(EraseToEnd);
    const std::lock_guard guard(line_lock);
    if (fd_ >= 0) showing_fd = fd_;
    showing_ = true;
    // The line only informs: a stream that cannot take it does not stop the run.
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

void ProgressLine::clear() {
    const std::lock_guard guard(line_lock);
    if (!showing_) return;
    std::fwrite(EraseLine.data(), 1, EraseLine.size(), out_);
    std::fflush(out_);
    showing_ = false;
    if (fd_ >= 0) showing_fd = -1;
}

ProgressTick start_progress(ProgressMode mode, std::optional<ProgressLine>& line) {
    if (!progress_wanted(mode, STDERR_FILENO)) return {};
    install_interrupt_cleanup();
    line.emplace(stderr);
    return progress_tick(*line);
}

ProgressTick progress_tick(ProgressLine& line) {
    const auto begin = std::chrono::steady_clock::now();
    return [&line, begin](const PoolProgress& p) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        line.show(progress_snapshot(p, elapsed.count()));
    };
}

int ProgressLine::erase_for(const std::function<int()>& write) {
    const std::lock_guard guard(line_lock);
    if (showing_) {
        std::fwrite(EraseLine.data(), 1, EraseLine.size(), out_);
        std::fflush(out_);
        showing_ = false;
        if (fd_ >= 0) showing_fd = -1;
    }
    return write();
}

void install_interrupt_cleanup() {
    sigset_t waited;
    sigemptyset(&waited);
    for (const int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaddset(&waited, signal_number);
    }
    if (sigisemptyset(&waited) == 1) return;
    // Blocked here, before any worker starts, so that every thread made later inherits
    // the mask and only the signal thread ever takes these signals.
    sigset_t before;
    if (pthread_sigmask(SIG_BLOCK, &waited, &before) != 0) return;
    try {
        std::thread([waited] {
            int signal_number = 0;
            while (sigwait(&waited, &signal_number) != 0) {
            }
            erase_and_reraise(signal_number);
        }).detach();
    } catch (const std::system_error&) {
        // No thread for the cleanup: the signals keep their default action, and a line
        // that is showing stays on the terminal when the process ends.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

} // namespace cubepack::cli
