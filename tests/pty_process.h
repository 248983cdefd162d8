// Running a program on a pseudo-terminal, so that a test sees what a user at a terminal sees.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cubepack::test {

enum class PtyStdout {
    Terminal, // standard output shares the terminal with standard error
    Captured, // standard output goes to a file, read back into PtyRun::out
};

struct PtyOptions {
    PtyStdout stdout_to = PtyStdout::Terminal;
    // When not 0, sent once to the child's process group (where the terminal sends Ctrl-C)
    // as soon as the terminal has shown `signal_after`; an empty text means the first bytes.
    int send_signal = 0;
    std::string signal_after;
    // After this the child's process group is killed (SIGKILL) and the run marked timed out.
    std::chrono::milliseconds timeout{60'000};
};

struct PtyRun {
    bool started = false;     // the pseudo-terminal and the child could be made
    bool exited = false;      // ended by exit rather than by a signal
    int status = -1;          // the exit status when exited; 127 when the program won't start
    int term_signal = 0;      // the signal that ended it when not exited
    bool signal_sent = false; // PtyOptions::send_signal went out
    bool timed_out = false;
    // Everything the terminal showed, as a terminal gets it: its line discipline turns
    // each "\n" into "\r\n". Kept to the first MaxTerminalBytes.
    std::string terminal;
    std::string out; // standard output, with PtyStdout::Captured
};

inline constexpr std::size_t MaxTerminalBytes = std::size_t{1} << 20;

namespace pty_detail {

inline std::string scratch_path() {
    static std::atomic<int> serial{0};
    return ::testing::TempDir() + "pty_process_" + std::to_string(::getpid()) + '_' +
           std::to_string(serial++) + "_out";
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] inline void exec_child(char* const* argv, const char* out_path) {
    // A program started from a terminal gets the default actions and no blocked signals,
    // whatever the test runner was started with (a background job ignores SIGINT).
    for (const int s : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (out_path != nullptr) {
        const int fd = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
        ::close(fd);
    }
    ::execvp(argv[0], argv);
    ::_exit(127);
}

} // namespace pty_detail

// Runs `command` (the program, found on PATH when it has no slash, then its arguments)
// with its standard input and standard error, and its standard output unless captured,
// on a new pseudo-terminal of 80 x 24 that is its controlling terminal, and collects what
// the terminal shows until the child ends.
inline PtyRun run_on_pty(const std::vector<std::string>& command, const PtyOptions& options = {}) {
    PtyRun run;
    if (command.empty()) return run;
    // Everything the child needs is made before the fork.
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const bool captured = options.stdout_to == PtyStdout::Captured;
    const std::string out_path = captured ? pty_detail::scratch_path() : std::string();

    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) pty_detail::exec_child(argv.data(), captured ? out_path.c_str() : nullptr);
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool reaped = false;
    int wait_status = 0;
    char buffer[4096];
    for (;;) {
        // Polled in short steps, so that the child's end is seen even if a process it left
        // behind keeps the terminal open; once it is reaped, what is left is only drained.
        pollfd ready{master, POLLIN, 0};
        const int polled = ::poll(&ready, 1, reaped ? 0 : 20);
        if (polled < 0 && errno != EINTR) break;
        if (polled > 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR)) break; // EIO: the other side is closed
            if (n > 0) {
                const std::size_t room = MaxTerminalBytes - run.terminal.size();
                run.terminal.append(buffer, std::min(room, static_cast<std::size_t>(n)));
                if (options.send_signal != 0 && !run.signal_sent &&
                    run.terminal.find(options.signal_after) != std::string::npos) {
                    ::kill(-pid, options.send_signal);
                    run.signal_sent = true;
                }
            }
        } else if (reaped) {
            break;
        }
        if (!reaped && ::waitpid(pid, &wait_status, WNOHANG) == pid) reaped = true;
        if (!reaped && !run.timed_out && std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            run.timed_out = true;
        }
    }
    while (!reaped && ::waitpid(pid, &wait_status, 0) != pid)
        if (errno != EINTR) break;
    ::close(master);

    run.exited = WIFEXITED(wait_status);
    run.status = run.exited ? WEXITSTATUS(wait_status) : -1;
    run.term_signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    if (captured) {
        run.out = pty_detail::read_file(out_path);
        std::remove(out_path.c_str());
    }
    return run;
}

} // namespace cubepack::test
