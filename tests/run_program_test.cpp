// The shared run reports failure, not success, when its search phase fails or its last
// write does not reach standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "driver/program.h"
#include "driver/report.h"
#include "driver/worker_threads.h"

namespace cubepack {
namespace {

// Each case runs in a child of its own (a death test): run_program writes to the real
// standard output and error, builds the tables and releases them.
class RunProgramDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RunProgramDeathTest, APhaseThatThrowsIsStatusOneWithTheReason) {
    const SearchPhase failing = [](WorkQueue&, PieceSetNode) -> std::uint32_t {
        throw std::runtime_error("the phase broke");
    };
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "w", stdout);
            std::exit(run_program("cubepack_xt", failing));
        },
        testing::ExitedWithCode(1), "^cubepack_xt: search failed: the phase broke\n$");
}

// A worker that cannot start ends cubepack_mt with status 1 and one line saying so, as the
// manual gives it: the refusal on its way from the thread start, through the two-worker
// phase, to the program's report.
TEST_F(RunProgramDeathTest, AWorkerThatCannotStartIsStatusOneSayingSo) {
    const SearchPhase refused = [](WorkQueue& queue, PieceSetNode start) -> std::uint32_t {
        const ThreadStarter refuse = [](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        return run_thread_phase(queue, start, nullptr, nullptr, refuse);
    };
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "w", stdout);
            std::exit(run_program("cubepack_xt", refused));
        },
        testing::ExitedWithCode(1),
        "^cubepack_xt: cannot start worker thread: Resource temporarily unavailable\n$");
}

// The banner gets through; the reader then goes away, so only the result line fails.
int ReaderEnd = -1;

TEST_F(RunProgramDeathTest, AResultLineThatCannotBeWrittenIsStatusOne) {
    const SearchPhase closing_reader = [](WorkQueue&, PieceSetNode) -> std::uint32_t {
        char banner[Banner.size()];
        if (::read(ReaderEnd, banner, sizeof banner) != static_cast<ssize_t>(sizeof banner))
            std::abort();
        ::close(ReaderEnd); // a write to the pipe now fails with EPIPE
        return 7;
    };
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_IGN);
            int ends[2];
            if (::pipe(ends) != 0) std::abort();
            ReaderEnd = ends[0];
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
            std::exit(run_program("cubepack_xt", closing_reader));
        },
        testing::ExitedWithCode(1),
        "^cubepack_xt: cannot write to standard output: Broken pipe\n$");
}

} // namespace
} // namespace cubepack
