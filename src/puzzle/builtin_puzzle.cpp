// Reading the built-in puzzle's copy of its file.
#include "puzzle/builtin_puzzle.h"

#include <stdexcept>

#include "puzzle/builtin_puzzle_text.h"
#include "puzzle/puzzle_file.h"

namespace cubepack::puzzle {

const Puzzle& builtin_puzzle() {
    static const Puzzle puzzle = [] {
        const PuzzleRead r = parse_puzzle(BuiltInPuzzleText, "builtin-3x4x5.txt");
        if (!r.ok()) throw std::logic_error("the built-in puzzle's file: " + r.error.text());
        return *r.puzzle;
    }();
    return puzzle;
}

} // namespace cubepack::puzzle
