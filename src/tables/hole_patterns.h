// Isolated-hole patterns: the empty cells that adding a placement could wall in.
#pragma once

#include <cstddef>
#include <span>

#include "board/cell_set.h"
#include "tables/piece_table.h"

namespace cubepack {

// Patterns of one placement that the build can hold; no placement needs more than 20.
inline constexpr std::size_t HolePatternCapacity = 200;

// Contract: list is zero-filled past its last pattern. Appends (mask, expected) unless a
// pattern with that mask is already there; returns 1 when it appended, 0 otherwise. Stops
// the program when the list is full.
int add_hole_pattern(std::span<HolePattern> list, CellSet mask, CellSet expected);

// Give every Placement of the ascending (shifted) or descending lists of all twelve tables
// its zero-terminated pattern list.
void build_ascending_hole_patterns();
void build_descending_hole_patterns();

// The same for any board's tables, with the records taken from store.
void file_ascending_hole_patterns(std::span<PieceTable> tables, const TableGeometry& geometry,
                                  TableStore& store);
void file_descending_hole_patterns(std::span<PieceTable> tables, const TableGeometry& geometry,
                                   TableStore& store);

} // namespace cubepack
