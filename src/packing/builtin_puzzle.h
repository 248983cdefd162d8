// The built-in puzzle as a puzzle like any other, so that one checker serves every puzzle.
#pragma once

#include "puzzle/puzzle.h"

namespace cubepack::packing {

// The 3 x 4 x 5 box and the catalogue's twelve pieces, named A to L in its order and drawn as
// it draws them: the same puzzle as puzzles/builtin-3x4x5.txt.
puzzle::Puzzle builtin_puzzle();

} // namespace cubepack::packing
