// Reading the puzzle a subcommand was given.
#include "cli/puzzle_option.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "cli/input_file.h"

#include "puzzle/builtin_puzzle.h"
#include "puzzle/piece_characters.h"
#include "puzzle/puzzle_file.h"

namespace cubepack::cli {
namespace {

// The puzzle file at path, or standard input for "-", read to one byte past the reader's
// limit, which is enough to refuse it.
puzzle::PuzzleRead read_chosen_file(const std::string& path) {
    if (path != "-") return puzzle::read_puzzle_file(path);
    std::string text;
    std::array<char, 1 << 16> chunk{};
    while (text.size() <= puzzle::MaxFileBytes) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            puzzle::PuzzleRead r;
            r.error.file = std::string(StdinName);
            r.error.message = std::string("cannot be read: ") + std::strerror(errno);
            return r;
        }
        if (got == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return puzzle::parse_puzzle(text, StdinName);
}

// The example puzzles of the install this program runs from, when it runs from one; else
// the source tree's folder, as a build tree's program is run. Looked up once: every
// subcommand's help names it, and all of them are set up at each start.
std::string find_examples_folder() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path bin = program.parent_path();
    if (!error && bin.filename() == CUBEPACK_INSTALL_BINDIR) {
        const fs::path examples = bin.parent_path() / CUBEPACK_INSTALL_EXAMPLES;
        if (fs::is_directory(examples, error)) return examples.string();
    }
    return "puzzles/ in the source";
}

const std::string& examples_folder() {
    static const std::string folder = find_examples_folder();
    return folder;
}

} // namespace

void add_puzzle_option(CLI::App& sub, PuzzleChoice& choice) {
    sub.add_option("--puzzle", choice.path,
                   "A puzzle file, '-' for standard input: its box or shape and its pieces "
                   "(default: the built-in 3 x 4 x 5 puzzle; examples in " +
                       examples_folder() + ")")
        ->type_name("FILE");
}

void add_all_option(CLI::App& sub, PuzzleChoice& choice) {
    sub.add_flag("--all", choice.all,
                 "Count every packing, rotated copies too, instead of each once with its "
                 "rotated copies");
}

int load_puzzle(PuzzleChoice& choice, JobScope& scope) {
    scope.all = choice.all;
    if (choice.path.empty()) {
        // Every packing of the built-in puzzle is the job of its file given as --puzzle, split
        // from its normal form, as it always was: its journals, shards and list stay.
        if (choice.all) choice.puzzle = std::make_shared<puzzle::Puzzle>(puzzle::builtin_puzzle());
    } else {
        const puzzle::PuzzleRead r = read_chosen_file(choice.path);
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", r.error.text().c_str());
            return ExitUsage;
        }
        choice.puzzle = std::make_shared<puzzle::Puzzle>(*r.puzzle);
    }
    scope.puzzle = choice.puzzle.get();
    return ExitSuccess;
}

std::optional<puzzle::Puzzle> chosen_puzzle(const std::string& path) {
    if (path.empty()) return puzzle::builtin_puzzle();
    puzzle::PuzzleRead r = read_chosen_file(path);
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.error.text().c_str());
        return std::nullopt;
    }
    if (require_text_form(*r.puzzle, path) != ExitSuccess) return std::nullopt;
    return std::move(r.puzzle);
}

int require_text_form(const puzzle::Puzzle& puzzle, const std::string& path) {
    const std::string problem = puzzle::text_form_problem(puzzle);
    if (problem.empty()) return ExitSuccess;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    return ExitUsage;
}

std::string puzzle_label(const PuzzleChoice& choice) {
    return choice.path.empty() ? "built-in" : choice.path;
}

} // namespace cubepack::cli
