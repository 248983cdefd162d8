// The built-in puzzle as a puzzle file would give it: for counts the built-in tables cannot do.
#pragma once

#include "puzzle/puzzle.h"

namespace cubepack::puzzle {

// The puzzle of puzzles/builtin-3x4x5.txt, read once from the copy built into the program.
const Puzzle& builtin_puzzle();

} // namespace cubepack::puzzle
