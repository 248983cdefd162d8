// The progress line: its option, its text, rewriting it in place and erasing it on a signal.
#include "cli/progress_line.h"

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>

namespace cubepack::cli {
namespace {

// The descriptor that a progress line may be showing on, or -1. It is all that the signal
// handler reads, so it must be lock-free.
std::atomic<int> showing_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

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

// 153210 as "153,210".
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

void erase_and_reraise(int signal_number) {
    const int fd = showing_fd.exchange(-1);
    if (fd >= 0) {
        // The process is ending: a write that fails or falls short is left as it is.
        [[maybe_unused]] const ssize_t written = ::write(fd, EraseLine.data(), EraseLine.size());
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    // Blocked while this handler runs, the signal is taken as soon as it returns, and now
    // by the default action: the process ends with the status that the signal gives.
    raise(signal_number);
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

std::string format_progress(const ProgressSnapshot& snapshot) {
    std::string left = "?";
    if (snapshot.parts_done > 0) {
        const std::uint64_t parts_left = snapshot.parts_total > snapshot.parts_done
                                             ? snapshot.parts_total - snapshot.parts_done
                                             : 0;
        left = "~" + clock_text(snapshot.elapsed_seconds * static_cast<double>(parts_left) /
                                static_cast<double>(snapshot.parts_done));
    }
    return "  " + std::to_string(snapshot.parts_done) + "/" + std::to_string(snapshot.parts_total) +
           " parts  " + grouped(snapshot.packings) + " packings  " +
           clock_text(snapshot.elapsed_seconds) + " elapsed  " + left + " left";
}

ProgressLine::ProgressLine(std::FILE* out) : out_(out), fd_(::fileno(out)) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::show(const ProgressSnapshot& snapshot) {
    const std::string line =
        std::string(LineStart) + format_progress(snapshot) + std::string(EraseToEnd);
    // Marked before the write, so that a signal that comes in the middle of it still
    // erases what has reached the terminal.
    if (fd_ >= 0) showing_fd.store(fd_);
    showing_ = true;
    // The line only informs: a stream that cannot take it does not stop the run.
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

void ProgressLine::clear() {
    if (!showing_) return;
    std::fwrite(EraseLine.data(), 1, EraseLine.size(), out_);
    std::fflush(out_);
    showing_ = false;
    if (fd_ >= 0) showing_fd.store(-1);
}

void install_interrupt_cleanup() {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction cleanup {};
        cleanup.sa_handler = erase_and_reraise;
        sigemptyset(&cleanup.sa_mask);
        // Both signals are held while the handler runs, so that it runs once.
        sigaddset(&cleanup.sa_mask, SIGINT);
        sigaddset(&cleanup.sa_mask, SIGTERM);
        sigaction(signal_number, &cleanup, nullptr);
    }
}

} // namespace cubepack::cli
