// Every placement of a piece in the box, and the filter that keeps one per box rotation class.
#pragma once

#include <array>
#include <cstddef>

#include "board/cell_set.h"
#include "pieces/pieces.h"

namespace cubepack {

inline constexpr std::size_t PlacementCapacity = 2000; // one entry is always the terminator

// A piece's placement list: unshifted CellSets in generation order, then an all-zero entry.
using PlacementBuffer = std::array<CellSet, PlacementCapacity>;

// Contract: writes every placement of every orientation in the list that fits the box, in
// orientation order and, per orientation, offset (0,0,0) first, then dx >= 1 (dx, dy, dz
// nested), then dx = 0 and dy >= 1, then dx = dy = 0 and dz >= 1; the entry after the last
// placement is zero. Stops the program if the buffer would overflow.
void generate_placements(const OrientationList& orientations, PlacementBuffer& buffer);

// The three half turns that map the box onto itself; each is its own inverse.
CellSet half_turn_about_z(CellSet s);
CellSet half_turn_about_y(CellSet s);
CellSet half_turn_about_x(CellSet s);

// Representative order: lower lowest cell first, then the smaller 64-bit value.
bool comes_before(CellSet a, CellSet b);

// Contract: list points at a zero-terminated run of CellSets. Returns false when some box
// rotation maps p onto an entry of the list that comes after p in representative order, so
// that, with the piece's whole placement list, exactly the last member of each class passes.
// A list whose first entry is zero keeps everything.
bool is_class_representative(CellSet p, const CellSet* list);

} // namespace cubepack
