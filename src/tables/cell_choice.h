// What a search that chooses its target cell needs: the placements as bit sets, and the box's faces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/wide_set.h"

namespace cubepack {

// The six face directions of the box, as board shifts: +x, -x, +y, -y, +z, -z.
inline constexpr int FaceDirections = 6;

// The placements that still fit, one bit each (placement i: bit i % 64 of word i / 64), in
// type order and within a type by their highest cell, so that the placements covering one
// cell lie in a few words. The search carries one down each level, so it is a fixed array;
// a puzzle uses its first `words` words, and of those only the words that its WordMask
// names: a word outside it holds no fitting placement, whatever it reads.
inline constexpr int MaxFitWords = 64;
inline constexpr int MaxFitPlacements = MaxFitWords * 64;
using FitWords = std::array<std::uint64_t, MaxFitWords>;
// A set of words of a fit set, bit w for word w (MaxFitWords is the width of one word).
using WordMask = std::uint64_t;
static_assert(MaxFitWords == 64);

// The fitting placements that cover each cell of a board, as the search that chooses its
// cell carries them down. A full cell starts at FullCell and loses at most a count from
// there, so it stays above every count of an empty cell: the fewest over the board is the
// fewest over its empty cells.
using FitCount = std::int16_t;
inline constexpr FitCount FullCell = INT16_MAX;
static_assert(FullCell - MaxFitPlacements > MaxFitPlacements);
inline constexpr int MaxChoiceTypes = 64;
template <typename Board>
using FitCounts = std::array<FitCount, static_cast<std::size_t>(board_positions<Board>)>;

// Filed once per puzzle, only when its search chooses the target among a few cells by the
// fewest fitting placements (search/fewest_fits_search.h). Boards are unshifted: that search
// always runs on the descending side's board. Every array is in the puzzle's table store.
template <typename Board>
struct BasicCellChoice {
    int words = 0; // of a fit set
    // Whether the search carries the fit counts of every cell down (FitCounts) and targets
    // the fewest over all empty cells, where every type has copies: then a placement rules
    // out only the placements that share a cell with it. The last copy of a type rules out
    // every other place of its type as well, and where that happens at most steps (pieces of
    // one copy) taking each of those off the counts costs more than counting 32 candidates
    // (the pentominoes in 3x4x5: twice the time).
    bool counted = false;
    // Per placement: its cells, and the placements it rules out (those that share a cell
    // with it, itself among them), words entries.
    const Board* cells = nullptr;
    const std::uint64_t* conflicts = nullptr;
    // Per cell of the board: the placements that cover it; per type: its placements.
    const std::uint64_t* covers = nullptr;
    const std::uint64_t* of_type = nullptr;
    // Per cell: the words in which its covering row has a placement.
    const WordMask* cover_words = nullptr;
    // Per placement: its cells, cell_list[cell_start[i]] up to cell_list[cell_start[i + 1]],
    // so that the search takes what a placement ruled out off the fit counts of its cells
    // without a count over the rows.
    const std::int32_t* cell_start = nullptr;
    const std::uint16_t* cell_list = nullptr;
    int piece_cells = 0; // the cells of every piece where all have as many, else 0
    // The first placement of each type; first[types] is the number of placements.
    std::array<std::int32_t, MaxChoiceTypes + 1> first{};
    // Per type: the words that hold its placements.
    std::array<WordMask, MaxChoiceTypes> type_words{};
    // Per direction: how far a neighbour lies (1, X or X*Y), whether it lies above (shift
    // down to read it), and the cells with no neighbour that way (a wall counts as full).
    std::array<int, FaceDirections> step{};
    std::array<bool, FaceDirections> above{};
    std::array<Board, FaceDirections> wall{};

    [[nodiscard]] const std::uint64_t* conflicts_of(std::size_t placement) const {
        return conflicts + placement * static_cast<std::size_t>(words);
    }
    [[nodiscard]] const std::uint64_t* covering(int cell) const {
        return covers + static_cast<std::size_t>(cell) * static_cast<std::size_t>(words);
    }
    [[nodiscard]] const std::uint64_t* placements_of(std::int32_t type) const {
        return of_type + static_cast<std::size_t>(type) * static_cast<std::size_t>(words);
    }
};

} // namespace cubepack
