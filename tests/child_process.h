// Running a program of the build as a child: its arguments, where its output goes, what it
// printed and how it ended.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace cubepack::test {

// Where the child's standard output goes.
// BrokenPipe: a pipe whose reader has gone, as after `| head -1`.
enum class OutputTarget { Captured, DevFull, Closed, BrokenPipe };

// What a child gets besides its arguments.
struct ChildInput {
    OutputTarget target = OutputTarget::Captured;
    std::string stdin_bytes;      // its whole standard input
    std::vector<std::string> env; // NAME=value entries added to this process's environment
};

// The common inputs, one each (designated initializers would leave the others to a warning).
inline ChildInput with_stdin(std::string bytes) {
    ChildInput input;
    input.stdin_bytes = std::move(bytes);
    return input;
}
inline ChildInput with_env(std::vector<std::string> entries) {
    ChildInput input;
    input.env = std::move(entries);
    return input;
}
inline ChildInput with_stdout(OutputTarget target) {
    ChildInput input;
    input.target = target;
    return input;
}

struct ChildRun {
    bool exited = false; // ended by exit rather than by a signal
    int status = -1;     // the exit status when exited
    int signal = 0;      // the signal that ended it, when it did not exit
    std::string out;
    std::string err;
    double seconds = 0.0;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The scratch paths handed out in this process, removed (files or folders) when it ends,
// whether its tests passed or failed; a forked child that ends leaves them to the parent.
class ScratchPaths {
  public:
    void add(const std::string& path) {
        const std::lock_guard lock(mutex_);
        paths_.push_back(path);
    }
    ~ScratchPaths() {
        if (::getpid() != owner_) return;
        for (const std::string& path : paths_) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> paths_;
    pid_t owner_ = ::getpid();
};

// A fresh path in the test's scratch folder, removed when the test program ends.
inline std::string scratch_path(const char* what) {
    static std::atomic<int> serial{0};
    static ScratchPaths made;
    std::ostringstream name;
    name << ::testing::TempDir() << "child_" << ::getpid() << '_' << serial++ << '_' << what;
    made.add(name.str());
    return name.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
        lines.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    if (from < text.size()) lines.push_back(text.substr(from)); // an unterminated last line
    return lines;
}

inline std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Runs path (looked up on PATH when it has no slash) with the given arguments, standard input
// and extra environment entries; standard error goes to a file that is read back, standard
// output where input.target says.
inline ChildRun run_child(const char* path, const std::vector<std::string>& args,
                          const ChildInput& input = {}) {
    const std::string in_path = scratch_path("in");
    write_file(in_path, input.stdin_bytes);
    const std::string out_path = scratch_path("out");
    const std::string err_path = scratch_path("err");

    std::array<int, 2> pipe_ends{-1, -1};
    if (input.target == OutputTarget::BrokenPipe) {
        EXPECT_EQ(::pipe(pipe_ends.data()), 0);
        ::close(pipe_ends[0]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in_path.c_str(), O_RDONLY, 0);
    switch (input.target) {
    case OutputTarget::Captured:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    case OutputTarget::DevFull:
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
        break;
    case OutputTarget::Closed:
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        break;
    case OutputTarget::BrokenPipe:
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argv_text{path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text = input.env;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildRun run;
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, path, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    EXPECT_EQ(spawned, 0) << "cannot start " << path;
    if (spawned == 0) {
        int wait_status = 0;
        while (::waitpid(pid, &wait_status, 0) < 0) {
        }
        run.exited = WIFEXITED(wait_status);
        run.status = run.exited ? WEXITSTATUS(wait_status) : -1;
        run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

#ifdef CUBEPACK_PATH
// The cubepack program of this build; a run that asks for a partial job (--items), which
// cubepack has not, takes the tests' build of it, partial_cubepack.
inline ChildRun run_cubepack(const std::vector<std::string>& args, const ChildInput& input = {}) {
    const bool partial = std::find(args.begin(), args.end(), "--items") != args.end();
    return run_child(partial ? PARTIAL_CUBEPACK_PATH : CUBEPACK_PATH, args, input);
}
#endif

} // namespace cubepack::test
