// The cells' owners in a packing, and the test of whether a rotation keeps the packing: what
// Burnside's fixed counts and the kept search share.
#pragma once

#include "tables/puzzle_tables.h"

namespace cubepack {

// Writes the owners and types of the part's own pieces into the worker's cover, once for the
// part, and marks its cells as not listed yet: list_covered_cells lists them at the part's
// first packing. The path must have begun the part.
void begin_cover();

// Lists the cells that every packing of the part covers, from the packing on the path.
void list_covered_cells();

// Contract: whether the rotation maps the packing in the cover onto itself, every piece
// onto a piece of the type types takes its type to (nullptr: its own type). The cells must
// be listed and every cell's owner be its piece.
bool fixes(const CellImage& rotation, const TypeImage* types);

} // namespace cubepack
