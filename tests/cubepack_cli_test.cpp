// End-to-end runs of cubepack: its command line, exit statuses, output and JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "child_process.h"
#include "cli/command_line.h"
#include "pty_process.h"

namespace cubepack::test {
namespace {

// Runs the command-line program as a child process and checks what a user would see: exit status,
// both output streams, JSON and the progress line. Most tests pass arguments to run_cubepack and
// compare the returned ChildRun; those about the progress line on a terminal use run_on_pty, and
// the out-of-memory test calls cli::run_subcommand directly. Many share the figures of the first
// work item, 13048 packings in 3561 parts, so a change to how work is divided into items or parts,
// or to the listing's line format, shows up in several tests at once.
const char* const Cubepack = CUBEPACK_PATH;
// The tests' build, for the runs on a pseudo-terminal that count a few items (--items).
const char* const PartialCubepack = PARTIAL_CUBEPACK_PATH;

// One row of the table below: a command line and how it must end. The name becomes part of the
// test's name, so it has to be unique in the table and hold only characters that GoogleTest
// accepts there.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    // A 2 means more than the number: it switches on the checks for the hint line and for empty
    // standard output. A run that started properly and then failed is a 1, which gets neither
    // check.
    int status;
    // Must not be null, because it is compared with a std::string.
    const char* first_error_line; // empty: nothing on standard error
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as CommandCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state; it ties the parameter type to the test body, which runs once for each row of the
// table.
class CommandLineTest : public testing::TestWithParam<CommandCase> {};

// Usage errors are one line naming the problem, a hint, and status 2; good command lines
// print nothing on standard error. The quick ones count only the first work item.
TEST_P(CommandLineTest, ExitsWithItsStatusAndFirstErrorLine) {
    const CommandCase& c = GetParam();
    const ChildRun run = run_cubepack(c.args);
    // A child ended by a signal has status -1 and perhaps half its output, so nothing after this
    // would be worth comparing.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status) << run.err;
    // first_line gives an empty string for empty output, which is how the rows with an empty
    // message match a silent run.
    EXPECT_EQ(first_line(run.err), c.first_error_line);
    if (c.status == 2) {
        // The hint names the help of the subcommand the error is in.
        const std::vector<std::string> subcommands{"count", "bench", "list",
                                                   "show",  "check", "merge"};
        // The emptiness test must come first, as the NoSubcommand row has no args[0] to look at. A
        // first word that is not a subcommand, such as 'bogus' or '--bogus', gets the general
        // hint, while {"count", "--bogus"} gets the one for count.
        const bool in_one = !c.args.empty() && std::find(subcommands.begin(), subcommands.end(),
                                                         c.args[0]) != subcommands.end();
        // Two lines exactly, the problem and then the hint, so the last line examined next is the
        // hint.
        EXPECT_EQ(split_lines(run.err).size(), 2U) << run.err;
        EXPECT_EQ(split_lines(run.err).back(),
                  in_one ? "Run 'cubepack " + c.args[0] + " --help' for usage."
                         : std::string("Run 'cubepack --help' for usage."));
        EXPECT_EQ(run.out, "");
    }
}

// The rows with "--items" run the partial build, the others the cubepack program itself;
// run_cubepack chooses by looking for that exact argument. WrongTotal expects 13047, one less than
// the item's real 13048, so a valid command line ends with status 1 and its message. The lambda at
// the end supplies the readable test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        CommandCase{"Help", {"--help"}, 0, ""},
        CommandCase{"CountHelp", {"count", "--help"}, 0, ""},
        CommandCase{"BenchHelp", {"bench", "--help"}, 0, ""},
        CommandCase{"ListHelp", {"list", "--help"}, 0, ""},
        CommandCase{"CountOneItem", {"count", "--items", "1", "-j", "2"}, 0, ""},
        CommandCase{
            "NoSubcommand",
            {},
            2,
            "cubepack: a subcommand is required (count, bench, list, show, check, merge or info)"},
        CommandCase{"UnknownSubcommand", {"bogus"}, 2, "cubepack: unknown subcommand 'bogus'"},
        CommandCase{"ShardPastItsCount",
                    {"count", "--shard", "3/3"},
                    2,
                    "cubepack: --shard: '3/3': I must be below N (shards are 0 to N-1)"},
        CommandCase{"ListShardNotANumber",
                    {"list", "--shard", "one/3"},
                    2,
                    "cubepack: --shard: 'one/3': I and N must be whole numbers from 0 to "
                    "1000000, written plainly"},
        CommandCase{"MergeNothing", {"merge"}, 2, "cubepack: FILE is required"},
        CommandCase{"UnknownOption", {"count", "--bogus"}, 2, "cubepack: unknown option '--bogus'"},
        CommandCase{"UnknownTopOption", {"--bogus"}, 2, "cubepack: unknown option '--bogus'"},
        CommandCase{
            "StrayArgument", {"count", "extra"}, 2, "cubepack: unexpected argument 'extra'"},
        CommandCase{
            "ZeroWorkers", {"count", "-j", "0"}, 2, "cubepack: --jobs: '0' is not from 1 to 1024"},
        CommandCase{"NegativeWorkers",
                    {"count", "-j", "-1"},
                    2,
                    "cubepack: --jobs: '-1' is not a whole number"},
        CommandCase{"WorkersNotANumber",
                    {"count", "-j", "abc"},
                    2,
                    "cubepack: --jobs: 'abc' is not a whole number"},
        CommandCase{"TooManyWorkers",
                    {"count", "-j", "99999"},
                    2,
                    "cubepack: --jobs: '99999' is not from 1 to 1024"},
        CommandCase{"WorkersPastAnyNumber",
                    {"count", "-j", "99999999999999999999999"},
                    2,
                    "cubepack: --jobs: '99999999999999999999999' is not from 1 to 1024"},
        CommandCase{"WorkersMissing", {"count", "-j"}, 2, "cubepack: --jobs: 1 required N missing"},
        CommandCase{
            "ZeroRuns", {"bench", "--runs", "0"}, 2, "cubepack: --runs: '0' is not from 1 to 1000"},
        CommandCase{"NegativeTotal",
                    {"bench", "--expect", "-5"},
                    2,
                    "cubepack: --expect: '-5' is not a whole number"},
        CommandCase{"ZeroLimit",
                    {"list", "--limit", "0"},
                    2,
                    "cubepack: --limit: '0' is not from 1 to 2^48 (leave --limit out for every "
                    "packing)"},
        CommandCase{"ZeroIndex",
                    {"show", "--index", "0"},
                    2,
                    "cubepack: --index: '0' is not from 1 to 2^48"},
        CommandCase{"MergeUnknownOption",
                    {"merge", "--bogus", "f"},
                    2,
                    "cubepack: unknown option '--bogus'"},
        CommandCase{"WrongTotal",
                    {"bench", "--items", "1", "-r", "1", "-j", "2", "--expect", "13047"},
                    1,
                    "cubepack: the warm-up run counted 13048 packings, expected 13047"},
        CommandCase{"UnwritableJsonFile",
                    {"bench", "--json", "/nonexistent/bench.json"},
                    1,
                    "cubepack: cannot write /nonexistent/bench.json: No such file or directory"},
        // Before the runs: the whole job would take seconds, and fails at once.
        CommandCase{"FullJsonFile",
                    {"bench", "--json", "/dev/full", "-j", "1", "-r", "1000"},
                    1,
                    "cubepack: cannot write /dev/full: No space left on device"}),
    [](const testing::TestParamInfo<CommandCase>& param) { return param.param.name; });

// cubepack counts whole jobs only: the partial jobs of the tests (--items) are the tests'
// build's, so no journal or shard result it writes is of part of a job.
TEST(PartialJobsTest, CubepackHasNoItemsOption) {
    // Calls run_child with the program's path, because run_cubepack would see "--items" and start
    // the partial build, which accepts the option.
    for (const char* sub : {"count", "list", "show", "bench", "merge", "info"}) {
        const ChildRun run = run_child(Cubepack, {sub, "--items", "1"});
        EXPECT_EQ(run.status, 2) << sub;
        EXPECT_EQ(run.out, "") << sub;
        EXPECT_EQ(first_line(run.err), "cubepack: unknown option '--items'") << sub;
    }
}

// A subcommand's failure is one line; memory that runs out once the tables are built (an
// allocation, or a thread such as a journal's writer that cannot start for want of it) stops
// the program with the one line and the status of running out while they are built.
TEST(SubcommandFailureTest, OutOfMemoryStopsAsDuringTheTableBuild) {
    // The callable throws at once, which stands for memory running out in the middle of a
    // subcommand without having to exhaust any.
    const auto exhausted = [] {
        return cli::run_subcommand([]() -> int { throw std::bad_alloc(); });
    };
    // EXPECT_EXIT runs the statement in a child process, since run_subcommand is expected to end
    // the process here. If it returned a status instead, the check would fail, even with a status
    // of 2.
    EXPECT_EXIT(exhausted(), testing::ExitedWithCode(2),
                "^cubepack: out of memory after building the tables\n$");
    // This error code is the one std::thread reports when the system cannot start another thread,
    // so it must be treated like std::bad_alloc although it arrives as a std::system_error.
    const auto no_thread = [] {
        return cli::run_subcommand([]() -> int {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    };
    EXPECT_EXIT(no_thread(), testing::ExitedWithCode(2),
                "^cubepack: out of memory after building the tables\n$");
    // An ordinary exception is reported and turned into a return value of 1, so this call can run
    // in the test's own process. The capture has to begin before the call, and reading it back
    // also ends it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::run_subcommand([]() -> int { throw std::runtime_error("broken"); }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cubepack: broken\n");
}

// Every value is named in one style, FILE or N or auto|always|never, never by CLI11's own
// TEXT, UINT or the set it checks.
TEST(HelpTest, EveryMetavarIsInOneStyle) {
    for (const char* sub : {"count", "bench", "list", "show", "check", "merge"}) {
        const ChildRun help = run_cubepack({sub, "--help"});
        ASSERT_EQ(help.status, 0) << sub;
        // The search is for plain, case-sensitive substrings anywhere in the help. "INT" therefore
        // also matches inside a longer capitalised word such as PRINT, which matters when the help
        // text is reworded.
        for (const char* word : {"TEXT", "UINT", "INT", ":{", "FLOAT"})
            EXPECT_EQ(help.out.find(word), std::string::npos) << sub << ": " << word << "\n"
                                                              << help.out;
    }
}

TEST(CountCommandTest, PrintsOneLineWithTotalTimeRateAndWorkers) {
    const ChildRun run = run_cubepack({"count", "--items", "1", "-j", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    // regex_match must cover the whole output, so a second line or a missing final newline fails.
    // The \n inside the raw string is the regex's own escape for a newline.
    const std::regex line(
        R"(13048 packings in [0-9]+\.[0-9]{3} s \([0-9]+ per second\) on 3 workers\n)");
    EXPECT_TRUE(std::regex_match(run.out, line)) << run.out;
}

TEST(CountCommandTest, JsonHoldsTheFiguresOfTheRun) {
    const ChildRun run = run_cubepack({"count", "--items", "1", "-j", "3", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j.at("total"), 13048);
    EXPECT_EQ(j.at("workers"), 3);
    const double seconds = j.at("seconds");
    EXPECT_GT(seconds, 0.0);
    // The rate and the time must describe the same run: multiplied together they give back the
    // total, with a tolerance of one packing for rounding.
    EXPECT_NEAR(j.at("rate").get<double>() * seconds, 13048.0, 1.0);
    const auto& workers = j.at("per_worker");
    ASSERT_EQ(workers.size(), 3U);
    // How the parts are shared among the workers is not checked; what must hold is that the shares
    // add up to the run's totals, so that no part is lost or counted twice in the report.
    std::uint64_t parts = 0, packings = 0;
    for (const auto& w : workers) {
        parts += w.at("parts").get<std::uint64_t>();
        packings += w.at("packings").get<std::uint64_t>();
        EXPECT_GE(w.at("busy_seconds").get<double>(), 0.0);
        // A worker cannot have been busy for longer than the whole run took.
        EXPECT_LE(w.at("busy_seconds").get<double>(), seconds);
    }
    EXPECT_EQ(parts, j.at("parts").get<std::uint64_t>());
    EXPECT_GT(parts, 100U);
    EXPECT_EQ(packings, 13048U);
    EXPECT_FALSE(j.at("provenance").at("build").at("source").get<std::string>().empty());
    EXPECT_GE(j.at("provenance").at("host").at("cpus_available").get<int>(), 1);
}

TEST(CountCommandTest, AnUnwritableOutputFailsWithAMessage) {
    const std::string puzzle = std::string(CUBEPACK_PUZZLES_DIR) + "/pentominoes-6x10.txt";
    // A real listing of 100 packings, fed to show below, so that it has something to draw and
    // fails on the writing rather than on its input.
    const ChildRun list = run_cubepack({"list", "--puzzle", puzzle, "-j", "2", "--limit", "100"});
    ASSERT_EQ(list.status, 0) << list.err;
    struct Case {
        std::vector<std::string> args;
        std::string what;
        std::string input;
    };
    // The runs differ in how they come to write: a total, a listing, help, the version and a
    // drawing. All must notice the failure, and only the words for what was being written change.
    for (const Case& c :
         {Case{{"count", "--items", "1", "-j", "2"}, "to standard output", ""},
          Case{{"list", "--items", "1", "-j", "2"}, "to standard output", ""},
          Case{{"--help"}, "to standard output", ""},
          Case{{"merge", "--help"}, "to standard output", ""},
          Case{{"--version"}, "to standard output", ""},
          Case{{"show", "--puzzle", puzzle, "--color", "never"}, "the drawing", list.out}}) {
        ChildInput input = with_stdin(c.input);
        // Every write to /dev/full fails with "No space left on device", so the error appears
        // without filling a disk.
        input.target = OutputTarget::DevFull;
        const ChildRun run = run_cubepack(c.args, input);
        EXPECT_EQ(run.status, 1) << c.args[0];
        // Compares all of standard error, so a repeated message or an added usage hint fails too.
        EXPECT_EQ(run.err, "cubepack: cannot write " + c.what + ": No space left on device\n")
            << c.args[0];
    }
}

// One rule for every subcommand: a reader that goes away ends the run quietly, with the
// status it had so far (check's verdict on its lines).
TEST(CountCommandTest, AReaderThatGoesAwayEndsEverySubcommandQuietly) {
    // The pentominoes in 6 x 10 count in a blink; the rule is the same for every puzzle.
    const std::string puzzle = std::string(CUBEPACK_PUZZLES_DIR) + "/pentominoes-6x10.txt";
    // Three good packings, used below as input for show and check.
    const ChildRun list = run_cubepack({"list", "--puzzle", puzzle, "-j", "2", "--limit", "3"});
    ASSERT_EQ(list.status, 0) << list.err;
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
    };
    // The two check runs differ by one bad line, "oops", and expect 0 and 1: losing the reader
    // must not turn a failed check into a success, nor a good one into a failure.
    for (const Case& c : {Case{{"list", "--puzzle", puzzle, "-j", "2"}, "", 0},
                          Case{{"bench", "--puzzle", puzzle, "-j", "2", "-r", "2"}, "", 0},
                          Case{{"count", "--puzzle", puzzle, "-j", "2"}, "", 0},
                          Case{{"show", "--puzzle", puzzle, "--color", "never"}, list.out, 0},
                          Case{{"check", "--puzzle", puzzle}, list.out, 0},
                          Case{{"check", "--puzzle", puzzle}, list.out + "oops\n", 1},
                          Case{{"count", "--help"}, "", 0}}) {
        ChildInput input = with_stdin(c.input);
        // run_child closes the reading end before the child starts, so even the first write finds
        // no reader and the outcome does not depend on timing.
        input.target = OutputTarget::BrokenPipe;
        const ChildRun run = run_cubepack(c.args, input);
        // Writing to such a pipe raises SIGPIPE, whose default action kills the process; a run
        // that left it so would show up here as ended by a signal.
        EXPECT_TRUE(run.exited) << c.args[0] << " ended by signal " << run.signal;
        EXPECT_EQ(run.status, c.status) << c.args[0];
        // A check that found a bad line may say so on standard error, so silence is required of
        // the successful runs alone.
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << c.args[0];
        }
    }
}

TEST(ProgressTest, AbsentWhenStandardErrorIsNotATerminal) {
    // run_child sends standard error to a file, so this run has no terminal to draw on.
    const ChildRun run = run_cubepack({"count", "--items", "1", "-j", "2"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// Under a terminal the line is drawn on standard error and erased at the end; the total
// alone goes to standard output.
TEST(ProgressTest, DrawnAndClearedOnATerminal) {
    PtyOptions options;
    // Keeps standard output apart from the terminal, so that the progress line and the total can
    // be checked separately.
    options.stdout_to = PtyStdout::Captured;
    // The partial build is named outright because run_on_pty is given the program as the first
    // element of its command; the choice made in run_cubepack does not apply here.
    const PtyRun run = run_on_pty({PartialCubepack, "count", "--items", "2", "-j", "2"}, options);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    // The number after the slash is the run's count of parts: 10439 for two items, against 3561
    // for one.
    EXPECT_NE(run.terminal.find("/10439 parts"), std::string::npos) << run.terminal;
    // These four bytes are a carriage return and the escape sequence that erases to the end of the
    // line. Being last, they leave the terminal's line blank for whatever is written next.
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - 4), "\r\x1b[K") << run.terminal;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.out.rfind("36041 packings in ", 0), 0U) << run.out;
    EXPECT_EQ(run.out.find("parts"), std::string::npos);

    // The JSON on standard output stays clean; --progress=never draws nothing.
    const PtyRun json =
        run_on_pty({PartialCubepack, "count", "--items", "1", "-j", "2", "--json"}, options);
    EXPECT_EQ(json.status, 0);
    // The parser rejects anything before or after the JSON value, so a stray piece of the progress
    // line in the output would fail here.
    EXPECT_EQ(nlohmann::json::parse(json.out).at("total"), 13048);
    const PtyRun never = run_on_pty(
        {PartialCubepack, "count", "--items", "1", "-j", "2", "--progress=never"}, options);
    EXPECT_EQ(never.status, 0);
    EXPECT_EQ(never.terminal, "");
}

// list, bench and show --index draw the line as count does, and keep it off standard output.
TEST(ProgressTest, ListBenchAndShowDrawItToo) {
    PtyOptions options;
    options.stdout_to = PtyStdout::Captured;
    // Index 13000 lies within the item's 13048 packings, so show finds it and draws. command[1] is
    // the subcommand, which labels the failures.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{PartialCubepack, "bench", "--items", "1", "-r", "1", "-j", "2",
                                   "--expect", "13048"},
          {PartialCubepack, "show", "--items", "1", "-j", "2", "--color", "never", "--index",
           "13000"}}) {
        const PtyRun run = run_on_pty(command, options);
        ASSERT_TRUE(run.exited) << command[1];
        EXPECT_EQ(run.status, 0) << command[1] << run.terminal;
        EXPECT_NE(run.terminal.find("/3561 parts"), std::string::npos) << command[1];
        EXPECT_EQ(run.terminal.substr(run.terminal.size() - 4), "\r\x1b[K") << command[1];
        EXPECT_EQ(run.out.find("parts"), std::string::npos) << command[1];
    }

    // list, with standard output on the terminal too: the line is erased before each packing
    // is written, so that what the terminal leaves on every line is a whole packing.
    const PtyRun shared = run_on_pty({PartialCubepack, "list", "--items", "1", "-j", "2"});
    ASSERT_TRUE(shared.exited);
    EXPECT_EQ(shared.status, 0);
    EXPECT_NE(shared.terminal.find("/3561 parts"), std::string::npos);
    std::size_t packings = 0;
    for (std::string line : split_lines(shared.terminal)) {
        // Keeps what follows the last erasure on the line, as a terminal would. For example, a
        // progress text, "\r\x1b[K" and then 60 characters are cut down to the 60 characters; the
        // 4 is the length of the erasing sequence.
        if (const std::size_t erased = line.rfind("\r\x1b[K"); erased != std::string::npos)
            line.erase(0, erased + 4);
        // The terminal turns each newline into a carriage return and a newline, and split_lines
        // removes just the newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The final erasure has no packing after it, so it leaves an empty line that must not be
        // counted.
        if (line.empty()) continue;
        // A packing is 60 characters, or 61 bytes with its newline as in the list tests. A
        // leftover piece of the progress line, or two packings run together, would give another
        // length.
        ASSERT_EQ(line.size(), 60U) << line;
        ++packings;
    }
    EXPECT_EQ(packings, 13048U);
}

// Ctrl-C ends the run at once, by the signal itself, with the line erased and no total.
TEST(ProgressTest, InterruptEndsTheRunWithoutATotal) {
    PtyOptions options;
    options.stdout_to = PtyStdout::Captured;
    options.send_signal = SIGINT;
    // Text from the progress line, so the interrupt belongs to a moment when there is a line on
    // the screen to erase.
    options.signal_after = " parts";
    // Runs the whole job rather than one item: a run that finished before the signal arrived would
    // exit normally and fail the checks below.
    const PtyRun run = run_on_pty({Cubepack, "count", "-j", "2"}, options);
    ASSERT_TRUE(run.signal_sent);
    EXPECT_FALSE(run.exited);
    // Ending by the signal, rather than by an exit status, lets a calling shell see that the run
    // was interrupted.
    EXPECT_EQ(run.term_signal, SIGINT);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - 4), "\r\x1b[K") << run.terminal;
}

TEST(BenchCommandTest, WritesEveryRunAndTheSummary) {
    const std::string path = scratch_path("bench.json");
    const ChildRun run = run_cubepack(
        {"bench", "--items", "1", "-r", "3", "-j", "2", "--expect", "13048", "--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    // The count is asserted first because the lines are then read by fixed position, up to
    // lines[7].
    ASSERT_EQ(lines.size(), 8U) << run.out; // warm-up, three runs, time, rate, build, host
    EXPECT_EQ(lines[0].rfind("warm-up 13048 packings in ", 0), 0U);
    EXPECT_EQ(lines[3].rfind("run 3/3 13048 packings in ", 0), 0U);
    EXPECT_EQ(lines[4].rfind("time  min ", 0), 0U);
    EXPECT_EQ(lines[6].rfind("build cubepack ", 0), 0U);
    EXPECT_EQ(lines[7].rfind("host  ", 0), 0U);

    // With a file name after --json the figures go to that file, while standard output keeps the
    // readable report checked above.
    const nlohmann::json j = nlohmann::json::parse(read_file(path));
    // Removed as soon as it is read, before the assertions that could leave the test early.
    std::remove(path.c_str());
    ASSERT_EQ(j.at("runs").size(), 3U);
    std::vector<double> seconds;
    for (const auto& r : j.at("runs")) {
        EXPECT_EQ(r.at("total"), 13048);
        EXPECT_EQ(r.at("reflections"), false);
        seconds.push_back(r.at("seconds"));
    }
    // With three runs in order, the smallest, middle and largest are elements 0, 1 and 2. Each is
    // one of the runs' own times and not an average, so the summary can be compared exactly; an
    // even number of runs would need another check for the median.
    std::sort(seconds.begin(), seconds.end());
    const auto& s = j.at("summary").at("seconds");
    EXPECT_EQ(s.at("min").get<double>(), seconds[0]);
    EXPECT_EQ(s.at("median").get<double>(), seconds[1]);
    EXPECT_EQ(s.at("max").get<double>(), seconds[2]);
    // The warm-up is reported on its own and is not among the three runs, so its time stays out of
    // the comparison above.
    EXPECT_EQ(j.at("warmup").at("total"), 13048);
    EXPECT_TRUE(j.at("provenance").contains("build"));
    EXPECT_TRUE(j.at("provenance").contains("host"));
}

TEST(ListCommandTest, SameBytesForAnyNumberOfWorkersAndLimitTakesTheFirstLines) {
    const ChildRun one = run_cubepack({"list", "--items", "1", "-j", "1"});
    const ChildRun four = run_cubepack({"list", "--items", "1", "-j", "4"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    // Each packing takes 60 characters and a newline, so the listing is 13048 times 61, or 795928
    // bytes.
    EXPECT_EQ(one.out.size(), 13048U * 61);
    // Compared inside EXPECT_TRUE so that a difference is reported as a plain failure, without
    // printing two listings of almost 800 KB.
    EXPECT_TRUE(one.out == four.out);

    const ChildRun first = run_cubepack({"list", "--items", "1", "-j", "4", "--limit", "5"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The first five lines are the first 305 bytes. Four workers must still give the list's own
    // first packings, not whichever five were found first.
    EXPECT_EQ(first.out, one.out.substr(0, 5 * 61));
}

TEST(ListCommandTest, ShowIndexDrawsThatLineOfTheList) {
    // Limited to 7, so the last line is packing number 7, the one asked for by index below.
    // Indexes start at 1.
    const ChildRun list = run_cubepack({"list", "--items", "1", "-j", "2", "--limit", "7"});
    ASSERT_EQ(list.status, 0);
    // The packing is given as text, so no counting is needed, and without "--items" this run takes
    // the cubepack program itself. The two drawings must agree although one comes from a search
    // and the other from an argument.
    const ChildRun by_text =
        run_cubepack({"show", "--color", "never", split_lines(list.out).back()});
    const ChildRun by_index =
        run_cubepack({"show", "--color", "never", "--items", "1", "-j", "2", "--index", "7"});
    ASSERT_EQ(by_index.status, 0) << by_index.err;
    EXPECT_EQ(by_index.out, by_text.out);
    // One past the item's last packing. The status is 2, as for a usage error, but the message
    // stands alone, with no hint line after it.
    const ChildRun past = run_cubepack({"show", "--items", "1", "--index", "13049"});
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.err, "cubepack: --index 13049: the list has only 13048 packings\n");
}

TEST(ListCommandTest, AReaderThatGoesAwayEndsTheRunQuietly) {
    // Here the reader takes one line and then leaves, so the pipe breaks in the middle of a
    // listing and not before its first byte. With pipefail the pipeline's status reflects a
    // failure of cubepack too; otherwise head's success would hide it. A death by SIGPIPE would
    // appear as 141, which is 128 plus the signal's number 13.
    const std::string command = std::string("set -o pipefail; '") + Cubepack + "' list -j 2 2>" +
                                scratch_path("err") + " | head -n 1 >/dev/null";
    const ChildRun run = run_child("/bin/bash", {"-c", command});
    EXPECT_EQ(run.status, 0);
}

} // namespace
} // namespace cubepack::test
