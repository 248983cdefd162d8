// The path a worker follows down a part's search, from the part's own pieces to the packing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "board/wide_set.h"
#include "search/directed_search.h"
#include "search/solution_counter.h"
#include "split/work_part.h"

namespace cubepack {

// The most pieces a packing has: every cell of the widest board a piece of its own.
inline constexpr std::size_t MaxPathPieces = MaxBoardCells;

// One piece on the path from the part's board down to the current one, as the search
// handed it over: a shifted mask on the ascending side, in the board's words only. The
// conversion to cells waits for a packing, since most paths end without one.
struct PathStep {
    std::array<std::uint64_t, MaxBoardWords> placed;
    std::int32_t type = 0;
};

// A piece of a complete packing, in unshifted cells of the board's width.
template <typename Board>
struct BasicPackedPiece {
    Board cells;
    std::int32_t type = 0;
};
using PackedPiece = BasicPackedPiece<BoardMask>;

// How one thread follows the search: the part's own pieces (its item and the split's
// steps), and the pieces of the current path below them. Every field but the pieces is set
// by begin(), so that a worker's path starts as zeros (workers/worker.h).
struct alignas(CacheLine) PackingPath {
    std::array<PackedPiece, MaxPathPieces> prefix{};
    std::size_t prefix_count = 0;
    std::array<PathStep, MaxPathPieces> path{};
    std::size_t depth = 0;
    Direction direction = Direction::Descending;
    std::int32_t shift = 0;
    int words = 0; // of the part's board

    // Starts following part, whose item is item (no cells when the item is the whole board)
    // of piece pivot.
    void begin(const WorkPart& part, const BoardMask& item, std::int32_t pivot);
    // What a path step's bit is less to be its cell: the shift on the ascending side.
    [[nodiscard]] int cell_shift() const {
        return direction == Direction::Ascending ? shift : 0;
    }
    // Every piece of the packing just completed, the part's own first, on the part's board;
    // returns how many.
    template <typename Board>
    std::size_t pieces(std::span<BasicPackedPiece<Board>, MaxPathPieces> out) const;
};

template <typename Board>
std::size_t PackingPath::pieces(std::span<BasicPackedPiece<Board>, MaxPathPieces> out) const {
    using Traits = BoardTraits<Board>;
    std::size_t n = 0;
    for (std::size_t i = 0; i < prefix_count; ++i)
        out[n++] = {Traits::from_mask(prefix[i].cells), prefix[i].type};
    for (std::size_t i = 0; i < depth; ++i) {
        Board placed;
        if constexpr (std::is_same_v<Board, CellSet>)
            placed = CellSet::from_bits(path[i].placed[0]);
        else
            std::copy_n(path[i].placed.begin(), placed.w.size(), placed.w.begin());
        out[n++] = {direction == Direction::Ascending ? Traits::down(placed, shift) : placed,
                    path[i].type};
    }
    return n;
}

} // namespace cubepack
