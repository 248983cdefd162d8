// The counting method of a puzzle's job: a symmetry piece, a symmetry cell, Burnside's lemma.
#pragma once

#include <span>

#include "job/packing_job.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack {

// Sets group's method, symmetry piece and kept classes: every packing where all asks for
// them; else a symmetry piece where one qualifies; else, where every type has copies (so that
// there is no pivot), the classes at a cell that the maps keep where there is one; Burnside's
// lemma where neither can be. layout holds the types' placements and the maps on cells.
void choose_method(const puzzle::Puzzle& puzzle, const PuzzleLayout& layout,
                   std::span<const puzzle::BoxRotation> maps, bool all, CountingGroup& group);

} // namespace cubepack
