// Per-piece tables: every placement filed under the cell that a search step fills.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "pieces/pieces.h"
#include "tables/cell_choice.h"
#include "tables/table_geometry.h"
#include "tables/table_store.h"

namespace cubepack {

// A board matches when board & mask == expected: the pattern's cell is empty and all of its
// face neighbours are full, so it can never be filled.
template <typename Board>
struct BasicHolePattern {
    Board mask;
    Board expected;
};

// One placement in a full-board list. hint is where the search resumes scanning after
// adding it: the next cell in the search's direction that the placement leaves uncovered
// (-1 or the board's positions when it covers everything up to the edge).
template <typename Board>
struct BasicPlacement {
    Board mask;
    const BasicHolePattern<Board>* holes = nullptr;
    std::int32_t hint = 0;
};

// The same placement on one 32-bit half, for the late stage of a search.
struct CompactPlacement {
    HalfSet mask = 0;
    std::int32_t hint = 0;
};

// Ascending arrays are indexed by shifted index (cell + shift) and hold shifted masks; the
// descending ones are indexed by cell and hold unshifted masks. An anchor with no placement
// has an empty list and an all-ones common-cell mask, which rejects every board. One table
// layout serves every board width; the one-word table is the built-in pieces' own.
template <typename Board>
struct BasicPieceTable {
    static constexpr auto Positions = static_cast<std::size_t>(board_positions<Board>);
    std::array<BasicPlacement<Board>*, Positions> ascending{};
    std::array<Board, Positions> ascending_common{};
    std::array<CompactPlacement*, Positions> high{}; // the last 32 shifted indices
    std::array<HalfSet, Positions> high_common{};
    std::array<BasicPlacement<Board>*, Positions> descending{};
    std::array<Board, Positions> descending_common{};
    std::array<CompactPlacement*, Positions> low{}; // cells 0..31
    std::array<HalfSet, Positions> low_common{};
    // The two 32-bit fields side by side, so that the choice pointer below takes the room
    // their padding took and a table keeps its size: the built-in tables' arrays lie where
    // they always lay (with tables 8 bytes longer, and start-up code that moved the search,
    // cubepack_mt was slower).
    std::uint32_t placement_count = 0;
    std::int32_t type = 0;       // the piece, or the puzzle's piece type, it belongs to
    Board* placements = nullptr; // zero-terminated copy of the kept placements
    // The puzzle's covering lists where its search chooses the target cell; null otherwise
    // (the built-in tables).
    const BasicCellChoice<Board>* choice = nullptr;
};

using HolePattern = BasicHolePattern<CellSet>;
using Placement = BasicPlacement<CellSet>;
using PieceTable = BasicPieceTable<CellSet>;

inline std::array<PieceTable, PieceCount> PieceTables{};

// First anchor of the half stages: shifted index 32 (cell 28) and cell 31.
inline constexpr int FirstHighIndex = HalfBits;
inline constexpr int FirstHighCell = FirstHighIndex - ShiftOffset;
inline constexpr int LastLowCell = HalfBits - 1;

// Placements of one piece under one anchor that a list may hold: the search's late stage
// copies one such list into a fixed array of this length.
inline constexpr std::size_t AnchorCapacity = 200;

// Contract: PieceTables[k] is zero on entry; fills all of its fields. For the symmetry piece
// only the placements that pass is_class_representative are kept.
void build_piece_table(int k);

// Fill the ascending (fields 1-4) or descending (fields 5-8) part of a table from a
// zero-terminated placement list; with symmetry set, only class representatives are filed.
void build_ascending_tables(PieceTable& table, const CellSet* placements, bool symmetry);
void build_descending_tables(PieceTable& table, const CellSet* placements, bool symmetry);

// The same for any board of any width: files every placement of the list (unshifted, inside
// the box) under its anchor, for the box's cells, with the records taken from store.
// Instantiated for the engine's boards (board/wide_set.h).
template <typename Board>
void file_ascending_tables(BasicPieceTable<Board>& table, std::span<const Board> placements,
                           const BasicTableGeometry<Board>& geometry, TableStore& store);
template <typename Board>
void file_descending_tables(BasicPieceTable<Board>& table, std::span<const Board> placements,
                            const BasicTableGeometry<Board>& geometry, TableStore& store);

} // namespace cubepack
