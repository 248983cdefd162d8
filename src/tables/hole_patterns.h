// Isolated-hole patterns: the empty cells that adding a placement could wall in.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "tables/piece_table.h"

namespace cubepack {

// Patterns of one placement that the build can hold: one per cell of the widest board at
// most, since each is the pattern of one empty cell, so that no piece of any size breaks it.
// The built-in pieces need no more than 20.
inline constexpr std::size_t HolePatternCapacity = MaxBoardCells;

// Contract: list is zero-filled past its last pattern. Appends (mask, expected) unless a
// pattern with that mask is already there; returns 1 when it appended, 0 otherwise. Stops
// the program when the list is full.
template <typename Board>
int add_hole_pattern(std::span<BasicHolePattern<std::type_identity_t<Board>>> list, Board mask,
                     Board expected);

// Give every Placement of the ascending (shifted) or descending lists of all twelve tables
// its zero-terminated pattern list.
void build_ascending_hole_patterns();
void build_descending_hole_patterns();

// The same for any board's tables, of any width, with the records taken from store.
template <typename Board>
void file_ascending_hole_patterns(std::span<BasicPieceTable<Board>> tables,
                                  const BasicTableGeometry<Board>& geometry, TableStore& store);
template <typename Board>
void file_descending_hole_patterns(std::span<BasicPieceTable<Board>> tables,
                                   const BasicTableGeometry<Board>& geometry, TableStore& store);

} // namespace cubepack
