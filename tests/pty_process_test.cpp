// Tests of the pseudo-terminal harness itself, with the shell as the program under it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "pty_process.h"

namespace cubepack::test {
namespace {

struct HarnessCase {
    const char* name;
    PtyStdout stdout_to;
    const char* script;
    const char* terminal; // all that the terminal shows
    const char* out;      // standard output when captured
    int status;
};
void PrintTo(const HarnessCase& c, std::ostream* os) {
    *os << c.name;
}

class PtyHarnessTest : public ::testing::TestWithParam<HarnessCase> {};

// `test -t` is the program's own view of which descriptors are a terminal.
TEST_P(PtyHarnessTest, ShowsWhatTheTerminalGetsAndTheExitStatus) {
    const HarnessCase& c = GetParam();
    PtyOptions options;
    options.stdout_to = c.stdout_to;
    const PtyRun run = run_on_pty({"/bin/sh", "-c", c.script}, options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timed_out);
    ASSERT_TRUE(run.exited) << "signal " << run.term_signal;
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.terminal, c.terminal);
    EXPECT_EQ(run.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, PtyHarnessTest,
    ::testing::Values(
        HarnessCase{"BothOnTheTerminal", PtyStdout::Terminal,
                    "test -t 0 && test -t 1 && echo out-tty; test -t 2 && echo err-tty >&2; exit 3",
                    "out-tty\r\nerr-tty\r\n", "", 3},
        HarnessCase{"StdoutCaptured", PtyStdout::Captured,
                    "test -t 1 || echo out-file; test -t 2 && echo err-tty >&2", "err-tty\r\n",
                    "out-file\n", 0},
        HarnessCase{"SizeIs80By24", PtyStdout::Captured, "stty size", "", "24 80\n", 0}),
    [](const ::testing::TestParamInfo<HarnessCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(PtyHarness, ExecFailureOfTheProgramItselfIs127) {
    const PtyRun run = run_on_pty({"/nonexistent/program"});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 127);
}

// The signal goes out only once the text has shown, and the run ends by it at once (the
// program would otherwise sleep a minute).
TEST(PtyHarness, SignalsTheChildAfterTheAwaitedText) {
    const auto begin = std::chrono::steady_clock::now();
    PtyOptions options;
    options.send_signal = SIGINT;
    options.signal_after = "ready";
    const PtyRun run = run_on_pty(
        {"/bin/sh", "-c", "echo waiting >&2; sleep 0.2; echo ready >&2; exec sleep 60"}, options);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.signal_sent);
    EXPECT_FALSE(run.timed_out);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.term_signal, SIGINT);
    EXPECT_EQ(run.terminal, "waiting\r\nready\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}

TEST(PtyHarness, KillsARunPastItsTimeout) {
    PtyOptions options;
    options.timeout = std::chrono::milliseconds(200);
    const PtyRun run = run_on_pty({"/bin/sh", "-c", "exec sleep 60"}, options);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.term_signal, SIGKILL);
}

} // namespace
} // namespace cubepack::test
