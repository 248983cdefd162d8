// The search by the first empty position in scan order, either way: the benchmark programs' search.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "board/bit_tables.h"
#include "board/wide_set.h"
#include "search/search_sink.h"
// After the counters (search/search_sink.h brings them): included before them, the memo's
// headers moved the benchmark programs' counter to another address, and so changed their code.
#include "search/completion_memo.h"
#include "tables/piece_counts.h"
#include "tables/piece_set_graph.h"

namespace cubepack {

// How close to its far end a scan may go: the last MinCells positions are never tested. By
// then at most that many cells are empty and every piece needs at least that many, so either
// the first of them is the right target or no placement there fits. A bound below a puzzle's
// smallest piece only tests a few more cells at the very end, so two bounds serve every
// puzzle: the built-in pieces' four (for any puzzle whose pieces have four cells or more)
// and one.
//
// ByBits: whether the scan finds the target by bit scans over the board's words rather than
// by testing one position after another; the two stop at the same position. The tests cost
// nothing where their branches are foreseen, and the bit scans delay the table reads that
// follow by some cycles. Where the pieces are small, in a box of flat layers or a narrow
// tube, the cells past a placement are full or empty in a pattern the processor learns; in
// one of three cells or more across, or with pieces of four cells or more, they are not.
// Bit scans are the faster on the trominoes in 3 x 3 x 8, the Soma cubes, the pentominoes in
// 6 x 10, the tetracubes in 2 x 4 x 4 and the heptominoes in 24 x 16; tests on the dominoes
// in 3 x 22 and the trominoes in 2 x 66 and 2 x 3 x 22. The built-in pieces' own search (the
// benchmark programs) keeps its tests.
template <int MinCells, bool ByBits = false>
struct ScanTo {
    static constexpr int min_cells() { return MinCells; }
    static constexpr bool by_bits() { return ByBits; }
};
using BuiltInScan = ScanTo<4>;
using FourCellBitScan = ScanTo<4, true>;
using AnyPieceScan = ScanTo<1>;
using AnyPieceBitScan = ScanTo<1, true>;

// Whether the scan for the target goes by bit scans (ScanTo; a rule that chooses its
// target does not scan).
template <typename Scan>
inline constexpr bool scans_by_bits = [] {
    if constexpr (requires { Scan::by_bits(); })
        return Scan::by_bits();
    else
        return false;
}();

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
    // Where the scan from k down stops, by bit scans (scans_by_bits): the first empty
    // position above the bound, else the bound; k itself from the bound down. In a
    // half-stage word bit b is position b.
    static constexpr int Bound = Scan::min_cells() - 1;
    static int first_empty_half(HalfSet half, int k) {
        if (k <= Bound) return k;
        const HalfSet empty = ~half & (FullHalf >> (HalfBits - 1 - k));
        const int found = empty == 0 ? -1 : HalfBits - 1 - std::countl_zero(empty);
        return found > Bound ? found : Bound;
    }
    static int first_empty(const Board& board, int k) {
        if (k <= Bound) return k;
        auto i = static_cast<std::size_t>(k / WordBits);
        using Traits = BoardTraits<Board>;
        std::uint64_t empty = ~Traits::word(board, i) & (~std::uint64_t{0} >> (WordBits - 1 - k % WordBits));
        while (empty == 0 && i-- > 0) empty = ~Traits::word(board, i);
        if (empty == 0) return Bound;
        const int found = static_cast<int>(i) * WordBits + WordBits - 1 - std::countl_zero(empty);
        return found > Bound ? found : Bound;
    }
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
    // Where the scan from s up stops, by bit scans (scans_by_bits): the first empty position
    // below the bound, else the bound; s itself from the bound up. In a half-stage word bit
    // b is position Positions - 32 + b.
    static constexpr int Bound = Positions - Scan::min_cells();
    static int first_empty_half(HalfSet half, int s) {
        if (s >= Bound) return s;
        constexpr int First = Positions - HalfBits;
        const int found = First + std::countr_zero(~half & (FullHalf << (s - First)));
        return found < Bound ? found : Bound;
    }
    static int first_empty(const Board& board, int s) {
        if (s >= Bound) return s;
        constexpr auto Words = static_cast<std::size_t>(Positions / WordBits);
        auto i = static_cast<std::size_t>(s / WordBits);
        using Traits = BoardTraits<Board>;
        std::uint64_t empty = ~Traits::word(board, i) & (~std::uint64_t{0} << (s % WordBits));
        while (empty == 0 && ++i < Words) empty = ~Traits::word(board, i);
        if (empty == 0) return Bound;
        const int found = static_cast<int>(i) * WordBits + std::countr_zero(empty);
        return found < Bound ? found : Bound;
    }
    static constexpr HalfSet half(Board b) { return BoardTraits<Board>::high_half(b); }
    static constexpr Board half_as_cells(HalfSet h) { return BoardTraits<Board>::from_high_half(h); }
    static const BasicPlacement<Board>* placements(const Table& t, std::size_t s) {
        return t.ascending[s];
    }
    static Board common(const Table& t, std::size_t s) { return t.ascending_common[s]; }
    static const CompactPlacement* compact(const Table& t, std::size_t s) { return t.high[s]; }
    static HalfSet compact_common(const Table& t, std::size_t s) { return t.high_common[s]; }
};

// Whether position k of a half-stage word is full. One word indexes SingleBit32 by cell or
// shifted index directly; wider boards by the position within the last word.
template <typename Board>
[[gnu::always_inline]] inline bool is_full_half(HalfSet half, int k) {
    if constexpr (std::is_same_v<Board, CellSet>)
        return (half & SingleBit32[static_cast<std::size_t>(k)]) != 0;
    else
        return (half >> (k % HalfBits) & 1U) != 0;
}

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
            if (!admitted<D, Sink>(t, Side::half_as_cells(fits[i].mask))) continue;
            Sink::enter(D, t, Side::half_as_cells(fits[i].mask));
            half_search<D, Sink, Scan, Node>(child_of(e), half | fits[i].mask, fits[i].hint);
            Sink::leave();
        }
    }
}

// The half stage at k through the sink's memo, where it has one: a state stored there is
// not searched again. A state's count is stored only once its search is done, and the
// table does not move, so the slot found before it is the one to write.
template <Direction D, typename Sink, typename Scan, typename Node>
[[gnu::always_inline]] inline void late_stage(Node node, HalfSet half, int k) {
    if constexpr (remembers_completions<Sink>) {
        CompletionMemo& memo = Sink::memo();
        const std::uint64_t pieces = pieces_word(node, D == Direction::Ascending, memo.layout);
        CompletionEntry& e = memo.slot(pieces, half);
        if (e.pieces == pieces && e.half == half) {
            ++memo.hits;
            Sink::add(e.count);
            return;
        }
        ++memo.misses;
        const std::uint64_t before = Sink::counted();
        half_stage<D, Sink, Scan, Node>(node, half, k);
        const std::uint64_t count = Sink::counted() - before;
        if (count <= UINT32_MAX) e = {pieces, half, static_cast<std::uint32_t>(count)};
    } else {
        half_stage<D, Sink, Scan, Node>(node, half, k);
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
    // 2. Target: the first empty position from start on, by table lookup, not by shift (or
    // by bit scans, scans_by_bits).
    int k = start;
    if constexpr (scans_by_bits<Scan>)
        k = Side::first_empty_half(half, k);
    else
        while (Side::may_scan(k) && is_full_half<BoardOf<Node>>(half, k)) k += Side::Step;
    late_stage<D, Sink, Scan, Node>(node, half, k);
}

// The first empty position from start on in scan order, by table lookup, not by shift (or by
// bit scans, scans_by_bits).
template <Direction D, typename Scan = BuiltInScan, typename Board = CellSet>
[[gnu::always_inline]] inline int find_target(const Board& board, int start) {
    using Side = SearchSide<D, Scan, Board>;
    if constexpr (scans_by_bits<Scan>) return Side::first_empty(board, start);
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

} // namespace cubepack
