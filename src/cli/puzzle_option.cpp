// Reading the puzzle file of --puzzle, with the reader's own message when it is refused.
#include "cli/puzzle_option.h"

#include <cstdio>

#include "packing/builtin_puzzle.h"
#include "puzzle/puzzle_file.h"

namespace cubepack::cli {

std::optional<puzzle::Puzzle> chosen_puzzle(const std::string& path) {
    if (path.empty()) return packing::builtin_puzzle();
    puzzle::PuzzleRead read = puzzle::read_puzzle_file(path);
    if (!read.ok()) {
        std::fprintf(stderr, "%s\n", read.error.text().c_str());
        return std::nullopt;
    }
    return std::move(read.puzzle);
}

} // namespace cubepack::cli
