// `cubepack check`: every line through the checker, valid ones through the duplicate finder.
#include "cli/check_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input_file.h"
#include "cli/output.h"
#include "cli/puzzle_option.h"
#include "packing/puzzle_duplicates.h"
#include "packing/puzzle_packing.h"

namespace cubepack::cli {
namespace {

// Checks packings from one or more inputs, line by line, against one puzzle's rules, and reports
// repeats across them all. run_check settles the puzzle and the input names, then hands every
// input in turn to check_input with one shared Checker and one shared Tally. A line must first
// pass the rules; a valid reading then goes to the duplicate finder, which answers with the
// earlier place it repeats. Problems go to standard error as they are found, while the Tally gives
// the closing summary and the exit status.
struct CheckOptions {
    std::vector<std::string> files;
    PuzzleChoice puzzle; // only its path: check reads packings, it does not search
    bool all = false;    // the packings are list --all's: rotated copies are not repeats
};

// The rules of the puzzle being checked and the packings seen so far.
class Checker {
public:
    Checker(const puzzle::Puzzle& puzzle, bool all) : rules_(puzzle), finder_(rules_, all) {}
    Checker(const Checker&) = delete; // the finder refers to the rules
    Checker& operator=(const Checker&) = delete;

    [[nodiscard]] packing::PuzzleReading read(std::string_view line) const {
        return rules_.read_line(line);
    }
    std::optional<packing::Repeat> add(const packing::PuzzlePacking& p, packing::LinePlace place) {
        return finder_.add(p, place);
    }
    // "a packing's 60 letters", for a line too long to read.
    [[nodiscard]] std::string length() const {
        return "a packing's " + std::to_string(rules_.puzzle().box.cells()) + ' ' +
               std::string(rules_.unit());
    }

private:
    // Must stay declared before finder_: members are built in declaration order, and the finder is
    // constructed from these rules.
    packing::PuzzleRules rules_;
    packing::PuzzleDuplicateFinder finder_;
};

// Totals over all inputs. Each line read adds to exactly one of valid, invalid and duplicates, so
// those three sum to read.
struct Tally {
    std::uint64_t read = 0;
    std::uint64_t valid = 0; // distinct valid packings
    std::uint64_t invalid = 0;
    std::uint64_t duplicates = 0;
    bool empty_input = false;
    bool unreadable = false;
};

void problem(const std::string& name, std::uint64_t line, const std::string& reason) {
    std::fprintf(stderr, "%s:%" PRIu64 ": %s\n", name.c_str(), line, reason.c_str());
}

std::string display_name(const std::string& path) {
    return path == "-" ? std::string(StdinName) : path;
}

std::string plural(std::uint64_t n, const char* word) {
    return std::to_string(n) + ' ' + word + (n == 1 ? "" : "s");
}

// index is this input's position in names and is stored with each packing, so a later repeat can
// name the file it was first seen in. An input that fails to open or read only marks the tally,
// and the remaining inputs are still checked.
void check_input(const std::vector<std::string>& names, std::uint32_t index, Checker& checker,
                 Tally& tally) {
    InputFile in(names[index]);
    if (!in.is_open()) {
        std::fprintf(stderr, "%s: cannot open: %s\n", in.name().c_str(), in.error().c_str());
        tally.unreadable = true;
        return;
    }
    packing::LineReader reader(in.source());
    // Counted per input, since tally.read runs on over all of them and could not show that this
    // one was empty.
    std::uint64_t lines = 0;
    while (const auto line = reader.next()) {
        ++tally.read;
        ++lines;
        if (line->too_long) {
            problem(in.name(), line->number,
                    "line too long: " + std::to_string(line->length) + " bytes, more than " +
                        checker.length() + "; skipped");
            ++tally.invalid;
            continue;
        }
        const auto reading = checker.read(line->text);
        if (!reading.ok()) {
            problem(in.name(), line->number, reading.problem);
            ++tally.invalid;
            continue;
        }
        if (const auto repeat = checker.add(reading.packing, {index, line->number})) {
            const std::string first =
                (repeat->first.input == index ? "line "
                                              : display_name(names[repeat->first.input]) + ':') +
                std::to_string(repeat->first.line);
            problem(in.name(), line->number, "duplicate of " + first + " (" + repeat->how + ")");
            ++tally.duplicates;
            continue;
        }
        ++tally.valid;
    }
    // Tested before the line count, so that a read failure on the first line is not reported as an
    // empty input.
    if (reader.failed()) {
        std::fprintf(stderr, "%s: cannot read: %s\n", in.name().c_str(), in.error().c_str());
        tally.unreadable = true;
    } else if (lines == 0) {
        std::fprintf(stderr, "%s: empty, no packings to check\n", in.name().c_str());
        tally.empty_input = true;
    }
}

int run_check(const CheckOptions& options) {
    const std::optional<puzzle::Puzzle> puzzle = chosen_puzzle(options.puzzle.path);
    if (!puzzle) return ExitUsage;
    Checker checker(*puzzle, options.all);
    std::vector<std::string> names = options.files;
    // Done before the test below, so that --puzzle - with no FILE is refused too.
    if (names.empty()) names.emplace_back("-");
    if (options.puzzle.path == "-" && std::find(names.begin(), names.end(), "-") != names.end()) {
        std::fprintf(stderr,
                     "%s: standard input cannot hold both the puzzle (--puzzle -) and "
                     "the packings: name a file for one of them\n",
                     ProgramName);
        return ExitUsage;
    }
    Tally tally;
    for (std::uint32_t i = 0; i < names.size(); ++i) check_input(names, i, checker, tally);

    std::printf("%s read: %" PRIu64 " valid, %" PRIu64 " invalid, %s\n",
                plural(tally.read, "line").c_str(), tally.valid, tally.invalid,
                plural(tally.duplicates, "duplicate").c_str());
    // A failed write gives status 1, except when an input was unreadable, which keeps its status
    // 2, or when the output's reader has gone, where the tally decides.
    if (!flush_output("the summary") && !tally.unreadable && !output_reader_gone())
        return ExitFailure;
    // Outranks bad lines: one unreadable file and one invalid line give 2, not 1.
    if (tally.unreadable) return ExitUsage;
    if (tally.invalid > 0 || tally.duplicates > 0 || tally.empty_input) return ExitFailure;
    return ExitSuccess;
}

} // namespace

void add_check_command(CLI::App& app, CommandTable& commands) {
    // Shared with the runner below: CLI11 fills these fields during parsing, after this function
    // has returned, so the runner's copy must keep them alive.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* sub = app.add_subcommand(
        "check", "Check packings in the text form, one a line, and find repeated ones");
    sub->add_option("FILE", options->files,
                    "Files to read, '-' for standard input (default: standard input)")
        ->type_name("");
    add_puzzle_option(*sub, options->puzzle);
    sub->add_flag("--all", options->all,
                  "The packings are every one, as list --all writes them: a rotated copy is "
                  "another packing, only the same packing again is a duplicate");
    sub->footer("Each problem is one line 'FILE:LINE: reason' on standard error; the summary\n"
                "goes to standard output. Exit status: 0 every line a distinct valid packing,\n"
                "1 a bad line, a duplicate or an empty input, 2 a file that cannot be read\n"
                "or a bad puzzle file.");
    commands.emplace_back(sub, [options] { return run_check(*options); });
}

} // namespace cubepack::cli
