// Reading the puzzle a subcommand was given.
#include "cli/puzzle_option.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <utility>

#include "puzzle/builtin_puzzle.h"
#include "puzzle/piece_characters.h"
#include "puzzle/puzzle_file.h"

namespace cubepack::cli {

void add_puzzle_option(CLI::App& sub, PuzzleChoice& choice) {
    sub.add_option("--puzzle", choice.path,
                   "A puzzle file: its box or shape and its pieces (default: the built-in "
                   "3 x 4 x 5 puzzle; see the examples in puzzles/)")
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
        const puzzle::PuzzleRead r = puzzle::read_puzzle_file(choice.path);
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
    puzzle::PuzzleRead r = puzzle::read_puzzle_file(path);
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
