// The symmetry piece of a puzzle's job: the type whose placements are cut to one per class.
#pragma once

#include <span>

#include "puzzle/puzzle_geometry.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// The symmetry piece: the file's, or the qualifying type (puzzle::qualifies_as_symmetry_piece
// under the group's maps) with the fewest placements by the pivot rule, which then usually
// becomes the pivot too, so that the reduction cuts the work list itself; -1: none qualifies.
int choose_symmetry(const puzzle::Puzzle& puzzle, const PuzzleLayout& layout,
                    std::span<const puzzle::BoxRotation> maps);

} // namespace cubepack
