// End-to-end runs of both programs: their output, exit status and unwritable standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "errors/fatal_error.h"
#include "driver/program.h"
#include "driver/report.h"

#include "child_process.h"

namespace cubepack {
namespace {

struct Program {
    const char* name;
    const char* path;
};

void PrintTo(const Program& c, std::ostream* os) {
    *os << c.name;
}

const Program SingleThreaded{"cubepack_st", CUBEPACK_ST_PATH};
const Program TwoWorkers{"cubepack_mt", CUBEPACK_MT_PATH};

using test::ChildRun;
using test::OutputTarget;
using test::scratch_path;
using test::split_lines;

ChildRun run_child(const Program& program, const std::vector<std::string>& args,
                   OutputTarget target) {
    return test::run_child(program.path, args, test::with_stdout(target));
}

class ProgramTest : public ::testing::TestWithParam<Program> {};

// A full search: exactly the banner line, two empty lines and the result line, whose rate
// agrees with its time.
TEST_P(ProgramTest, FullRunPrintsFourLinesAndTheTotalSlow) {
    const Program& program = GetParam();
    const ChildRun run = run_child(program, {"an-ignored-argument"}, OutputTarget::Captured);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 4U) << run.out;
    ASSERT_EQ(run.out.back(), '\n');
    EXPECT_EQ(lines[0] + "\n\n", std::string(Banner));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");

    // The time fields sit at fixed places after the total; the rest of the line must be
    // exactly what the report writes for that total and time.
    const std::string prefix = "409963 Solutions found. Elapsed time ";
    ASSERT_EQ(lines[3].rfind(prefix, 0), 0U) << lines[3];
    const std::string clock = lines[3].substr(prefix.size(), 12);
    ASSERT_EQ(clock.size(), 12U) << lines[3];
    for (std::size_t i = 0; i < clock.size(); ++i) {
        if (i == 2 || i == 5)
            ASSERT_EQ(clock[i], ':') << lines[3];
        else if (i == 8)
            ASSERT_EQ(clock[i], '.') << lines[3];
        else
            ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(clock[i]))) << lines[3];
    }
    const std::int32_t ms =
        ((std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2))) * 60 +
         std::stoi(clock.substr(6, 2))) *
            1000 +
        std::stoi(clock.substr(9, 3));
    EXPECT_GT(ms, 0);
    EXPECT_LE(ms, static_cast<std::int32_t>(run.seconds * 1000.0) + 1)
        << "the report covers more than the run";
    EXPECT_EQ(lines[3] + "\n", format_result_line(409963, ms));
}

struct UnwritableCase {
    Program program;
    OutputTarget target;
    const char* name;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableOutputTest : public ::testing::TestWithParam<UnwritableCase> {};

// The banner is flushed before the tables are built, so the failure shows at once, as
// one line on standard error that starts with the program's name.
TEST_P(UnwritableOutputTest, FailsAtOnceWithOneLineNamingTheProgram) {
    const UnwritableCase& c = GetParam();
    const ChildRun run = run_child(c.program, {"an-ignored-argument"}, c.target);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = split_lines(run.err);
    ASSERT_EQ(lines.size(), 1U) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(lines[0].rfind(std::string(c.program.name) + ": ", 0), 0U) << lines[0];
    EXPECT_NE(lines[0].find("standard output"), std::string::npos) << lines[0];
    EXPECT_LT(run.seconds, 10.0) << "the program searched before noticing";
}

// The third line is flushed when the tables are complete, so a reader on a pipe has the
// first three lines while the search still runs (it takes tens of seconds, against the
// moment it takes here to look); without the flush they would come only with the result.
TEST_P(ProgramTest, FirstThreeLinesReachAPipeBeforeTheSearchEnds) {
    const Program& program = GetParam();
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    char* argv[] = {const_cast<char*>(program.path), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    ASSERT_EQ(spawned, 0) << "cannot start " << program.path;

    std::string out;
    char buffer[256];
    while (std::count(out.begin(), out.end(), '\n') < 3) {
        const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    int wait_status = 0;
    const pid_t ended = ::waitpid(pid, &wait_status, WNOHANG);
    pollfd more{pipe_ends[0], POLLIN, 0};
    const int readable = ::poll(&more, 1, 0);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wait_status, 0);
    ::close(pipe_ends[0]);

    EXPECT_EQ(out, std::string(Banner) + "\n");
    EXPECT_EQ(ended, 0) << "the lines came only when the program ended";
    EXPECT_EQ(readable, 0) << "more than three lines before the search ended";
}

// run_program hands its name to the fatal messages of the table build and the search.
TEST(ProgramDeathTest, FatalMessagesNameTheProgramRunProgramWasGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SearchPhase stopping_phase = [](WorkQueue&, PieceSetNode) -> std::uint32_t {
        fatal_error("stopped in the search phase");
    };
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "w", stdout);
            run_program("cubepack_xt", stopping_phase);
        },
        testing::ExitedWithCode(2), "^cubepack_xt: stopped in the search phase\n$");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, ::testing::Values(SingleThreaded, TwoWorkers),
                         [](const ::testing::TestParamInfo<Program>& param_info) {
                             return std::string(param_info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    Programs, UnwritableOutputTest,
    ::testing::Values(UnwritableCase{SingleThreaded, OutputTarget::DevFull, "st_DevFull"},
                      UnwritableCase{TwoWorkers, OutputTarget::DevFull, "mt_DevFull"},
                      UnwritableCase{SingleThreaded, OutputTarget::Closed, "st_Closed"},
                      UnwritableCase{TwoWorkers, OutputTarget::Closed, "mt_Closed"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& param_info) {
        return std::string(param_info.param.name);
    });

} // namespace
} // namespace cubepack
