// The depth-first packing search, written once for each direction, board width and pieces form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "board/bit_tables.h"
#include "board/wide_set.h"
#include "search/solution_counter.h"
#include "tables/piece_counts.h"
#include "tables/piece_set_graph.h"

namespace cubepack {

// Descending: fills the highest empty cell of an unshifted board first; its late stage
//   keeps the low 32-bit word (cells 0..31) once the target cell is 31 or lower.
// Ascending: fills the lowest empty cell of a shifted board first; its late stage keeps the
//   board's last 32 bits (cells 28..59 of the built-in box) once the target is among them.
// On a board of several words the words already passed are carried down with the rest: a
// 60-cell puzzle searched on two words takes 0 to 7 % longer than on one, so dropping them
// would gain less than that.
enum class Direction { Descending, Ascending };

// How close to its far end a scan may go: the last MinCells positions are never tested. By
// then at most that many cells are empty and every piece needs at least that many, so either
// the first of them is the right target or no placement there fits. A bound below a puzzle's
// smallest piece only tests a few more cells at the very end, so two bounds serve every
// puzzle: the built-in pieces' four (for any puzzle whose pieces have four cells or more,
// with the very search code of the built-in tables) and one.
template <int MinCells>
struct ScanTo {
    static constexpr int min_cells() { return MinCells; }
};
using BuiltInScan = ScanTo<4>;
using AnyPieceScan = ScanTo<1>;

// A search side on a board of one width: the built-in box and every puzzle of up to 64
// cells have one word (CellSet), larger puzzles 2, 4 or 8 (board/wide_set.h). Every function
// below is written once and instantiated per width, as per direction and scan bound; the
// one-word instantiation is the built-in tables' search, instruction for instruction.
template <Direction D, typename Scan = BuiltInScan, typename Board = CellSet>
struct SearchSide;

template <typename Scan, typename Board>
struct SearchSide<Direction::Descending, Scan, Board> {
    using Table = BasicPieceTable<Board>;
    static constexpr int Step = -1;
    // Cells 0..3 are never tested for the built-in pieces.
    static constexpr bool may_scan(int k) { return k > Scan::min_cells() - 1; }
    static constexpr bool in_half_stage(int k) { return k <= LastLowCell; }
    static constexpr HalfSet half(Board b) { return BoardTraits<Board>::low_half(b); }
    static constexpr Board half_as_cells(HalfSet h) { return BoardTraits<Board>::from_low_half(h); }
    static const BasicPlacement<Board>* placements(const Table& t, std::size_t k) {
        return t.descending[k];
    }
    static Board common(const Table& t, std::size_t k) { return t.descending_common[k]; }
    static const CompactPlacement* compact(const Table& t, std::size_t k) { return t.low[k]; }
    static HalfSet compact_common(const Table& t, std::size_t k) { return t.low_common[k]; }
};

template <typename Scan, typename Board>
struct SearchSide<Direction::Ascending, Scan, Board> {
    using Table = BasicPieceTable<Board>;
    static constexpr int Positions = board_positions<Board>;
    static constexpr int Step = +1;
    // The last four shifted indices (cells 56..59 of the built-in box) are never tested for
    // the built-in pieces, by the mirror argument: a shifted board always ends at its last bit.
    static constexpr bool may_scan(int s) { return s < Positions - Scan::min_cells(); }
    static constexpr bool in_half_stage(int s) { return s >= Positions - HalfBits; }
    static constexpr HalfSet half(Board b) { return BoardTraits<Board>::high_half(b); }
    static constexpr Board half_as_cells(HalfSet h) { return BoardTraits<Board>::from_high_half(h); }
    static const BasicPlacement<Board>* placements(const Table& t, std::size_t s) {
        return t.ascending[s];
    }
    static Board common(const Table& t, std::size_t s) { return t.ascending_common[s]; }
    static const CompactPlacement* compact(const Table& t, std::size_t s) { return t.high[s]; }
    static HalfSet compact_common(const Table& t, std::size_t s) { return t.high_common[s]; }
};

// Whether position k of a board is full. One word reads the tables, a test by table lookup
// and not by a variable shift; wider boards test their word.
[[gnu::always_inline]] inline bool is_full(CellSet board, int k) {
    return !(board & SingleBit64[static_cast<std::size_t>(k)]).empty();
}
template <int Words>
[[gnu::always_inline]] inline bool is_full(const WideSet<Words>& board, int k) {
    return board.test(k);
}

// Whether position k of a half-stage word is full. One word indexes SingleBit32 by cell or
// shifted index directly; wider boards by the position within the last word.
template <typename Board>
[[gnu::always_inline]] inline bool is_full_half(HalfSet half, int k) {
    if constexpr (std::is_same_v<Board, CellSet>)
        return (half & SingleBit32[static_cast<std::size_t>(k)]) != 0;
    else
        return (half >> (k % HalfBits) & 1U) != 0;
}

// A search reports to a Sink: a type with static members only, so that every call on it is
// resolved at compile time and a counting search carries nothing down the recursion.
//   solution()                          one more packing is complete;
//   enter(Direction, table, placed)     the search goes down with placed (in the side's
//                                       representation, on the table's board) added for
//                                       table's piece;
//   leave()                             and comes back up.
// The counting sinks leave enter and leave empty, so they compile to nothing; a sink that
// records the pieces is a separate instantiation and does not slow the counting one.
template <SolutionCounter& Counter>
struct CountInto {
    static void solution() { ++Counter.value; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// Every function below takes the pieces left as a Node: a node of the piece-set graph, or
// the counting form where the graph would be too large (tables/piece_counts.h). The node's
// type gives the board's.
template <Direction D, typename Sink, typename Scan = BuiltInScan, typename Node = PieceSetNode>
void half_search(Node node, HalfSet half, int start);

// Half stage at target position k: the other words are known full and are not carried along.
// No hole patterns here: the compact records are one word and a hint, nothing more.
template <Direction D, typename Sink, typename Scan = BuiltInScan, typename Node = PieceSetNode>
void half_stage(Node node, HalfSet half, int k) {
    using Board = BoardOf<Node>;
    using Side = SearchSide<D, Scan, Board>;
    const auto at = static_cast<std::size_t>(k);
    for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
        const BasicPieceTable<Board>& t = table_of(e);
        if ((half & Side::compact_common(t, at)) != 0) continue;
        prefetch_node(child_of(e)); // see for_each_fit
        // Whether a placement fits is close to a coin toss, so a branch on it mispredicts
        // often. The walk instead copies every record and advances the fill count only
        // for those that fit; the calls then follow in list order as before.
        struct Fit {
            HalfSet mask;
            std::int32_t hint;
        } fits[AnchorCapacity]; // left uninitialised: only the first n entries are read
        std::size_t n = 0;
        for (const CompactPlacement* q = Side::compact(t, at); q->mask != 0; ++q) {
            fits[n] = {q->mask, q->hint};
            n += (q->mask & half) == 0 ? 1 : 0;
        }
        for (std::size_t i = 0; i < n; ++i) {
            Sink::enter(D, t, Side::half_as_cells(fits[i].mask));
            half_search<D, Sink, Scan, Node>(child_of(e), half | fits[i].mask, fits[i].hint);
            Sink::leave();
        }
    }
}

// Contract: every position on the far side of start from the target is full (start itself
// in range unless no piece is left); the other words are full. Reports completions to Sink.
template <Direction D, typename Sink, typename Scan, typename Node>
void half_search(Node node, HalfSet half, int start) {
    using Side = SearchSide<D, Scan, BoardOf<Node>>;
    // 1. No piece left: the pieces cover the box exactly, so a full word is a packing.
    if (no_piece_left(node)) {
        if (half == FullHalf) Sink::solution();
        return;
    }
    // 2. Target: the first empty position from start on, by table lookup, not by shift.
    int k = start;
    while (Side::may_scan(k) && is_full_half<BoardOf<Node>>(half, k)) k += Side::Step;
    half_stage<D, Sink, Scan, Node>(node, half, k);
}

// The first empty position from start on in scan order, by table lookup, not by shift.
template <Direction D, typename Scan = BuiltInScan, typename Board = CellSet>
[[gnu::always_inline]] inline int find_target(const Board& board, int start) {
    using Side = SearchSide<D, Scan, Board>;
    int k = start;
    while (Side::may_scan(k) && is_full(board, k)) k += Side::Step;
    return k;
}

// One full-board step at target position k: calls visit(table, child, new board, placement)
// for every placement anchored at k that fits the board and walls in no empty cell, with
// child the node of the pieces left after it, pieces in node order and placements in list
// order. The search recurses from here; the split of the work into parts takes the same
// step, so that the parts are exactly the search's subtrees.
template <Direction D, typename Node, typename Visit>
[[gnu::always_inline]] inline void for_each_fit(Node node, BoardOf<Node> board, int k,
                                                Visit&& visit) {
    using Board = BoardOf<Node>;
    using Side = SearchSide<D, BuiltInScan, Board>;
    const auto at = static_cast<std::size_t>(k);
    for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
        const BasicPieceTable<Board>& t = table_of(e);
        if (!(board & Side::common(t, at)).empty()) continue; // every placement here overlaps
        // The child node is read first thing in the next call; the 4095 nodes do not fit
        // in the first-level cache, so start loading it while this list is walked.
        prefetch_node(child_of(e));
        for (const BasicPlacement<Board>* p = Side::placements(t, at); !p->mask.empty(); ++p) {
            if (!(p->mask & board).empty()) continue;
            const Board b = board | p->mask;
            const BasicHolePattern<Board>* h = p->holes;
            while (!((b & h->mask) == h->expected)) ++h; // the zero terminator always matches
            if (!h->mask.empty()) continue;
            visit(t, child_of(e), b, *p);
        }
    }
}

// Contract: board holds exactly the cells of the placed pieces (shifted when ascending),
// node exactly the pieces left, and every position before start in scan order is full.
// Reports to Sink one solution for each way to complete the board.
template <Direction D, typename Sink, typename Scan = BuiltInScan, typename Node = PieceSetNode>
void full_search(Node node, BoardOf<Node> board, int start) {
    using Board = BoardOf<Node>;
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
        half_stage<D, Sink, Scan, Node>(node, Side::half(board), k);
        return;
    }
    // 4. Full-board stage: placements anchored at k that fit and wall in no empty cell.
    for_each_fit<D>(node, board, k,
                    [](const BasicPieceTable<Board>& t, Node child, Board b,
                       const BasicPlacement<Board>& p) {
                        Sink::enter(D, t, p.mask);
                        full_search<D, Sink, Scan, Node>(child, b, p.hint);
                        Sink::leave();
                    });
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
