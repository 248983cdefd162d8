// The depth-first packing search, written once for each direction, board width, pieces form and
// target rule: the dispatch between the two families, and the benchmark programs' entry points.
#pragma once

#include "search/first_empty_search.h"
#include "search/fewest_fits_search.h"

namespace cubepack {

// Contract: board holds exactly the cells of the placed pieces (shifted when ascending),
// node exactly the pieces left, and every position before start in scan order is full.
// Reports to Sink one solution for each way to complete the board. The target rule is Scan:
// the first empty position (ScanTo, search/first_empty_search.h), or the fewest fits
// (FewestFits, search/fewest_fits_search.h), which is descending, takes no start and asks
// only the first two.
template <Direction D, typename Sink, typename Scan = BuiltInScan, typename Node = PieceSetNode>
void full_search(Node node, BoardOf<Node> board, int start) {
    using Board = BoardOf<Node>;
    if constexpr (chooses_target<Scan>) {
        static_assert(D == Direction::Descending);
        (void)start;
        chosen_start<Sink, Scan>(node, board);
    } else {
        // The first empty position's step is written here, in the function it recurses to:
        // moved into a helper of its family, the same steps compiled to other instructions
        // in the benchmark programs.
        using Side = SearchSide<D, Scan, Board>;
        // 1. No piece left: the pieces cover the box exactly, so one full half is a packing.
        if (no_piece_left(node)) {
            if (Side::half(board) == FullHalf) Sink::solution();
            return;
        }
        // 2. Target: the first empty position from start on.
        const int k = find_target<D, Scan>(board, start);
        // 3. The target has crossed into the late half: the other words are full from here on.
        if (Side::in_half_stage(k)) {
            late_stage<D, Sink, Scan, Node>(node, Side::half(board), k);
            return;
        }
        // 4. Full-board stage: placements anchored at k that fit and wall in no empty cell.
        for_each_fit<D>(node, board, k,
                        [](const BasicPieceTable<Board>& t, Node child, Board b,
                           const BasicPlacement<Board>& p) {
                            if (!admitted<D, Sink>(t, p.mask)) return;
                            Sink::enter(D, t, p.mask);
                            full_search<D, Sink, Scan, Node>(child, b, p.hint);
                            Sink::leave();
                        });
    }
}

// The four entry points under their own names, counting into a fixed counter.
template <SolutionCounter& Counter>
void descending_search(PieceSetNode node, CellSet board, int start) {
    full_search<Direction::Descending, CountInto<Counter>>(node, board, start);
}
template <SolutionCounter& Counter>
void descending_search_low(PieceSetNode node, HalfSet low, int start) {
    half_search<Direction::Descending, CountInto<Counter>>(node, low, start);
}
template <SolutionCounter& Counter>
void ascending_search(PieceSetNode node, CellSet board, int start) {
    full_search<Direction::Ascending, CountInto<Counter>>(node, board, start);
}
template <SolutionCounter& Counter>
void ascending_search_high(PieceSetNode node, HalfSet high, int start) {
    half_search<Direction::Ascending, CountInto<Counter>>(node, high, start);
}

} // namespace cubepack
