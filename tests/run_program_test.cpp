// The shared run reports failure, not success, when its search phase fails or its last
// write does not reach standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "driver/program.h"
#include "driver/report.h"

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
