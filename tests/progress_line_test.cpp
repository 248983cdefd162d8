// Tests of the progress line: its option, when it shows, its text, its bytes, and Ctrl-C.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "pty_process.h"

namespace cubepack::cli {
namespace {

struct FormatCase {
    const char* name;
    ProgressSnapshot snapshot;
    const char* line;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatProgressTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatProgressTest, ReadsAsExpected) {
    EXPECT_EQ(format_progress(GetParam().snapshot), GetParam().line);
}

// What is left: 12 s for 1234 parts makes 6766 parts about 65.8 s, shown to the nearest
// second; 40 s for 2 parts makes
// 98 parts 1960 s; 3725 s for 1 part makes 99 parts far past the clock's end.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, FormatProgressTest,
    ::testing::Values(FormatCase{"NothingDoneYet",
                                 {0, 8000, 0, 0.4},
                                 "  0/8000 parts  0 packings  00:00 elapsed  ? left"},
                      FormatCase{"PartWay",
                                 {1234, 8000, 153210, 12.0},
                                 "  1234/8000 parts  153210 packings  00:12 elapsed  ~01:06 left"},
                      FormatCase{"AllDone",
                                 {8000, 8000, 409963, 49.7},
                                 "  8000/8000 parts  409963 packings  00:49 elapsed  ~00:00 left"},
                      FormatCase{"OnePacking",
                                 {1, 100, 1, 40.0},
                                 "  1/100 parts  1 packing  00:40 elapsed  ~1:06:00 left"},
                      FormatCase{"MinutesLeft",
                                 {2, 100, 999, 40.0},
                                 "  2/100 parts  999 packings  00:40 elapsed  ~32:40 left"},
                      FormatCase{"PastAnHourAndPastTheClock",
                                 {1, 100, 1000, 3725.0},
                                 "  1/100 parts  1000 packings  1:02:05 elapsed  ~99:59:59 left"},
                      FormatCase{"ClockWithoutAMeaningfulTime",
                                 {5, 10, 1234567, std::nan("")},
                                 "  5/10 parts  1234567 packings  00:00 elapsed  ~00:00 left"},
                      // Weighed by the parts' work: a tenth of the parts done in 18 s of
                      // search, but nine tenths of the work, leaves 2 s rather than 162.
                      FormatCase{"WeighedByTheWork",
                                 {10, 100, 500, 20.0, 900, 1000, 18.0},
                                 "  10/100 parts  500 packings  00:20 elapsed  ~00:02 left"},
                      FormatCase{"WeighedButNothingDone",
                                 {0, 100, 0, 20.0, 0, 1000, 18.0},
                                 "  0/100 parts  0 packings  00:20 elapsed  ? left"},
                      FormatCase{"MoreDoneThanAll",
                                 {11, 10, 12, -3.0},
                                 "  11/10 parts  12 packings  00:00 elapsed  ~00:00 left"}),
    [](const ::testing::TestParamInfo<FormatCase>& param_info) {
        return std::string(param_info.param.name);
    });

// Far more parts and packings than this program meets, with the widest times, still fit an
// 80-column terminal with the cursor after the line.
TEST(FormatProgress, FitsEightyColumnsAtTheLargestCounts) {
    const std::string line = format_progress({99999, 100000, 99'999'999, 359999.0});
    EXPECT_LT(line.size(), 80U) << line;
}

TEST(ProgressMode, ParsesTheThreeNamesOnly) {
    EXPECT_EQ(parse_progress_mode("auto"), ProgressMode::Auto);
    EXPECT_EQ(parse_progress_mode("always"), ProgressMode::Always);
    EXPECT_EQ(parse_progress_mode("never"), ProgressMode::Never);
    for (const char* bad : {"", "Always", "1", "auto ", "nev"})
        EXPECT_EQ(parse_progress_mode(bad), std::nullopt) << "'" << bad << "'";
}

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    bool parses;
    ProgressMode mode; // when it parses
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressOptionTest : public ::testing::TestWithParam<OptionCase> {};

// A bad value is a CLI11 parse error, which the command line turns into a usage error.
TEST_P(ProgressOptionTest, SetsTheModeOrRefusesTheValue) {
    const OptionCase& c = GetParam();
    CLI::App app;
    ProgressMode mode = ProgressMode::Auto;
    add_progress_option(app, mode);
    std::vector<std::string> args(c.args.rbegin(), c.args.rend()); // CLI11 reads from the back
    if (c.parses) {
        EXPECT_NO_THROW(app.parse(args));
        EXPECT_EQ(mode, c.mode);
    } else {
        try {
            app.parse(args);
            ADD_FAILURE() << "parsed";
        } catch (const CLI::ParseError& e) {
            EXPECT_NE(std::string(e.what()).find("--progress"), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ProgressOptionTest,
    ::testing::Values(OptionCase{"Absent", {}, true, ProgressMode::Auto},
                      OptionCase{"Always", {"--progress", "always"}, true, ProgressMode::Always},
                      OptionCase{"NeverJoined", {"--progress=never"}, true, ProgressMode::Never},
                      OptionCase{"BadValue", {"--progress", "sometimes"}, false, {}},
                      OptionCase{"EnumNumber", {"--progress", "1"}, false, {}},
                      OptionCase{"MissingValue", {"--progress"}, false, {}}),
    [](const ::testing::TestParamInfo<OptionCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(ProgressWanted, AutoFollowsTheDescriptorAndTheOthersDoNot) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);

    EXPECT_FALSE(progress_wanted(ProgressMode::Auto, pipe_fds[1]));
    EXPECT_TRUE(progress_wanted(ProgressMode::Auto, terminal));
    EXPECT_FALSE(progress_wanted(ProgressMode::Auto, -1));
    EXPECT_TRUE(progress_wanted(ProgressMode::Always, pipe_fds[1]));
    EXPECT_FALSE(progress_wanted(ProgressMode::Never, terminal));

    for (const int fd : {pipe_fds[0], pipe_fds[1], master, terminal}) ::close(fd);
}

// The bytes written to a memory stream, which has no descriptor, so the signal handler's
// record of a showing line is not touched.
class ProgressLineBytes : public ::testing::Test {
protected:
    void SetUp() override {
        stream_ = ::open_memstream(&data_, &size_);
        ASSERT_NE(stream_, nullptr);
    }
    void TearDown() override {
        if (stream_ != nullptr) std::fclose(stream_);
        std::free(data_);
    }
    std::string written() {
        std::fflush(stream_);
        return std::string(data_, size_);
    }

    std::FILE* stream_ = nullptr;
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

TEST_F(ProgressLineBytes, ShowRewritesInPlaceAndClearErasesOnce) {
    const ProgressSnapshot first{1, 8, 10, 1.0};
    const ProgressSnapshot second{2, 8, 20, 2.0};
    ProgressLine line(stream_);
    EXPECT_FALSE(line.showing());
    line.clear(); // nothing showing: nothing written
    EXPECT_EQ(written(), "");

    line.show(first);
    line.show(second);
    EXPECT_TRUE(line.showing());
    line.clear();
    line.clear();
    EXPECT_FALSE(line.showing());
    EXPECT_EQ(written(), "\r" + format_progress(first) + "\x1b[K" + "\r" + format_progress(second) +
                             "\x1b[K" + "\r\x1b[K");
}

// Output to the same terminal goes out with the line erased before it, and comes back at
// the next show.
TEST_F(ProgressLineBytes, EraseForWritesWithTheLineErased) {
    const ProgressSnapshot snapshot{1, 8, 10, 1.0};
    ProgressLine line(stream_);
    EXPECT_EQ(line.erase_for([this] { return std::fputs("a\n", stream_) >= 0 ? 7 : -1; }), 7);
    line.show(snapshot);
    EXPECT_EQ(line.erase_for([this] { return std::fputs("b\n", stream_) >= 0 ? 0 : -1; }), 0);
    EXPECT_FALSE(line.showing());
    line.show(snapshot);
    EXPECT_EQ(written(), "a\n\r" + format_progress(snapshot) + "\x1b[K\r\x1b[Kb\n\r" +
                             format_progress(snapshot) + "\x1b[K");
}

TEST_F(ProgressLineBytes, GoingOutOfScopeErasesAShowingLine) {
    const ProgressSnapshot snapshot{1, 8, 10, 1.0};
    { ProgressLine(stream_).show(snapshot); }
    EXPECT_EQ(written(), "\r" + format_progress(snapshot) + "\x1b[K\r\x1b[K");
}

struct InterruptCase {
    const char* name;
    const char* mode; // progress_line_child's argument
    int signal;
    const char* awaited;    // sent once the terminal shows the line and then this
    const char* after_line; // all that the terminal shows after the line
};
void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class InterruptCleanupTest : public ::testing::TestWithParam<InterruptCase> {};

// A real process on a real terminal: the signal erases the line and nothing else, and the
// process ends by that signal, as it would without the handler.
TEST_P(InterruptCleanupTest, ErasesTheLineAndEndsByTheSignal) {
    const InterruptCase& c = GetParam();
    const std::string line = "\r" + format_progress({3, 8, 153210, 12.0}) + "\x1b[K";
    test::PtyOptions options;
    options.send_signal = c.signal;
    options.signal_after = line + c.awaited;
    options.timeout = std::chrono::seconds(30);
    const test::PtyRun run = test::run_on_pty({PROGRESS_LINE_CHILD_PATH, c.mode}, options);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timed_out);
    EXPECT_FALSE(run.exited) << "status " << run.status;
    EXPECT_EQ(run.term_signal, c.signal);
    EXPECT_EQ(run.terminal, line + c.after_line);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptCleanupTest,
    ::testing::Values(InterruptCase{"CtrlCWhileShowing", "showing", SIGINT, "", "\r\x1b[K"},
                      InterruptCase{"TermWhileShowing", "showing", SIGTERM, "", "\r\x1b[K"},
                      // Erased once by clear(), and not again by the handler.
                      InterruptCase{"CtrlCAfterClear", "cleared", SIGINT, "\r\x1b[Kcleared",
                                    "\r\x1b[Kcleared\r\n"}),
    [](const ::testing::TestParamInfo<InterruptCase>& param_info) {
        return std::string(param_info.param.name);
    });

// Started ignoring SIGINT (as under nohup), the process keeps ignoring it.
TEST(InterruptCleanup, LeavesAnIgnoredSignalIgnored) {
    test::PtyOptions options;
    options.timeout = std::chrono::seconds(30);
    const test::PtyRun run = test::run_on_pty({PROGRESS_LINE_CHILD_PATH, "ignored"}, options);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.exited) << "signal " << run.term_signal;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal,
              "\r" + format_progress({3, 8, 153210, 12.0}) + "\x1b[K\r\x1b[Ksurvived\r\n");
}

} // namespace
} // namespace cubepack::cli
