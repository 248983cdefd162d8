// The split of the work items into parts: the boards after an item's first search steps.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "search/directed_search.h"
#include "search/solution_counter.h"

namespace cubepack {

// Steps taken from each item before its boards become parts. Two steps give some tens of
// thousands of parts, none of them more than a small fraction of a percent of the job.
inline constexpr int DefaultSplitDepth = 2;
inline constexpr int MaxSplitDepth = 3;

// A piece put down on the way to a part, in unshifted cells.
struct PlacedPiece {
    BoardMask cells;
    std::int32_t piece = 0;
};

// The pieces left, on a board of one of the engine's widths: a node of the piece-set graph,
// or the job's counted start (its part's steps taken away), tables/piece_counts.h. The
// alternative's type is the board's width, for the part and for every search of it.
using AnyPieceSetNode =
    std::variant<BasicPieceSetNode<CellSet>, BasicPieceSetNode<Board2>, BasicPieceSetNode<Board4>,
                 BasicPieceSetNode<Board8>, const CountedStart<CellSet>*,
                 const CountedStart<Board2>*, const CountedStart<Board4>*,
                 const CountedStart<Board8>*>;

// One part of the job: the pieces left and the board after the first steps of one work
// item, to be searched in that item's direction from start. Searching every part of an
// item finds exactly the packings of the item, since a part is one of the search's subtrees.
// Which scan bound the part's searches use: the built-in pieces' (pieces of four cells or
// more), or one cell, for puzzles with smaller pieces.
enum class ScanBound : std::uint8_t { FourCells, OneCell };
// Below the split, the target of each step: the first empty cell in scan order, or the
// fewest-fits choice among a few cells (FewestFits, search/directed_search.h), which needs
// the covering lists and the descending side.
enum class TargetRule : std::uint8_t { FirstEmpty, FewestFits };
using ChosenTarget = FewestFits<32>;

struct WorkPart {
    AnyPieceSetNode node;   // the pieces left, and so the board's width
    BoardMask board;        // in the node's width; shifted when the direction is ascending
    std::int32_t start = 0; // where the scan for the next target begins
    Direction direction = Direction::Descending;
    ScanBound scan = ScanBound::FourCells;
    TargetRule target = TargetRule::FirstEmpty;
    // Of the ascending side: the board's positions minus the box's cells.
    std::int32_t shift = ShiftOffset;
    std::uint32_t item = 0; // the work item it came from, by its place in the sorted list
    // The pieces the split put down after the item, for the searches that show packings.
    std::array<PlacedPiece, MaxSplitDepth> steps{};
    std::int32_t step_count = 0;
};

// The piece a table belongs to.
template <typename Table>
std::int32_t piece_of(const Table& table) {
    return table.type;
}

// Unshifted cells of a set in a search side's representation.
constexpr CellSet unshifted_cells(Direction d, CellSet cells, std::int32_t shift = ShiftOffset) {
    return d == Direction::Ascending ? CellSet::from_bits(cells.bits() >> shift) : cells;
}
constexpr BoardMask unshifted_cells(Direction d, const BoardMask& cells, std::int32_t shift) {
    return d == Direction::Ascending ? cells >> shift : cells;
}

// Contract: each seed is a part at the start of one work item (node, board, start,
// direction, scan, shift and item set), in list order. Returns the parts of every item in
// that order and, within an item, in the search's own order. A board that reaches its late
// one-word stage, or has no piece left, within depth steps stays one part as it is. depth is
// at most MaxSplitDepth.
std::vector<WorkPart> split_seeds(std::span<const WorkPart> seeds, int depth = DefaultSplitDepth);

// A cheap estimate of a part's search effort, for handing the heavy parts out first.
std::uint64_t estimate_effort(const WorkPart& part);

// The order to hand the parts out in: heaviest estimate first, ties in list order.
std::vector<std::uint32_t> hand_out_order(std::span<const WorkPart> parts);

// Each thread's own tally of packings. It lives in the thread's own storage, so no two
// workers ever write one cache line, and the search touches it only when a packing is done.
struct alignas(CacheLine) ThreadTally {
    std::uint64_t packings = 0;
};
inline thread_local ThreadTally Tally;

struct CountInTally {
    static void solution() { ++Tally.packings; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// Calls f(node, counts) with the part's node as its searches take it: a graph node as it is;
// for a counted start, a counting node on counts of this call's own, the start's less the
// pieces of the part's steps.
template <typename F>
void with_search_node(const WorkPart& part, F&& f) {
    std::visit(
        [&](auto node) {
            using Board = typename BoardOfNode<decltype(node)>::type;
            if constexpr (std::is_same_v<decltype(node), BasicPieceSetNode<Board>>) {
                f(node);
            } else {
                CountedStart<Board> start = *node;
                for (std::int32_t s = 0; s < part.step_count; ++s)
                    start = start.without(
                        static_cast<std::size_t>(part.steps[static_cast<std::size_t>(s)].piece));
                f(CountedNode<Board>{start.types, &start.counts});
            }
        },
        part.node);
}

// Searches one part to the end, reporting to Sink, on the board of the part's width.
template <typename Sink>
void search_part(const WorkPart& part) {
    using enum Direction;
    with_search_node(part, [&part](auto node) {
            using Board = BoardOf<decltype(node)>;
            const Board board = BoardTraits<Board>::from_mask(part.board);
            if (part.target == TargetRule::FewestFits) {
                full_search<Descending, Sink, ChosenTarget>(node, board, part.start);
            } else if (part.scan == ScanBound::FourCells) {
                if (part.direction == Descending)
                    full_search<Descending, Sink>(node, board, part.start);
                else
                    full_search<Ascending, Sink>(node, board, part.start);
            } else {
                if (part.direction == Descending)
                    full_search<Descending, Sink, AnyPieceScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, AnyPieceScan>(node, board, part.start);
            }
        });
}

// The packings of one part, counted in this thread's tally.
std::uint64_t count_part(const WorkPart& part);

} // namespace cubepack
