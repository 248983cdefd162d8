// The symmetry cell of a puzzle's job: a cell every map keeps, its placements cut to classes.
#pragma once

#include <span>

#include "puzzle/puzzle_geometry.h"
#include "split/split_seeds.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// The classes at a cell that every map of the group keeps where it is (the first such cell of
// the target; layout.rotations: the maps on cells): none (cell -1) where no cell is kept so,
// the group is the identity alone, or a map other than the identity keeps some placement at
// the cell, since its packings would then be too few. Of each class the placement kept is the
// first by type, then in the work list's order.
CellClasses cell_classes(const PuzzleLayout& layout, std::span<const puzzle::BoxRotation> maps,
                         int cells);

} // namespace cubepack
