// The depth-first packing search, written once for both scan directions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/bit_tables.h"
#include "search/solution_counter.h"
#include "tables/piece_set_graph.h"

namespace cubepack {

// Descending: fills the highest empty cell of an unshifted board first; its late stage
//   keeps the low word (cells 0..31) once the target cell is 31 or lower.
// Ascending: fills the lowest empty cell of a shifted board first; its late stage keeps the
//   high word (cells 28..59) once the target index is 32 or more.
enum class Direction { Descending, Ascending };

template <Direction D>
struct SearchSide;

template <>
struct SearchSide<Direction::Descending> {
    static constexpr int Step = -1;
    // Cells 0..3 are never tested: by then at most four cells are empty and every piece
    // needs four, so either cell 3 is the right target or no placement there fits.
    static constexpr bool may_scan(int k) { return k > 3; }
    static constexpr bool in_half_stage(int k) { return k <= LastLowCell; }
    static constexpr HalfSet half(CellSet b) { return b.lo; }
    static const Placement* placements(const PieceTable& t, std::size_t k) {
        return t.descending[k];
    }
    static CellSet common(const PieceTable& t, std::size_t k) { return t.descending_common[k]; }
    static const CompactPlacement* compact(const PieceTable& t, std::size_t k) { return t.low[k]; }
    static HalfSet compact_common(const PieceTable& t, std::size_t k) { return t.low_common[k]; }
};

template <>
struct SearchSide<Direction::Ascending> {
    static constexpr int Step = +1;
    // Shifted indices 60..63 (cells 56..59) are never tested, by the mirror argument.
    static constexpr bool may_scan(int s) { return s < CellCount; }
    static constexpr bool in_half_stage(int s) { return s >= FirstHighIndex; }
    static constexpr HalfSet half(CellSet b) { return b.hi; }
    static const Placement* placements(const PieceTable& t, std::size_t s) {
        return t.ascending[s];
    }
    static CellSet common(const PieceTable& t, std::size_t s) { return t.ascending_common[s]; }
    static const CompactPlacement* compact(const PieceTable& t, std::size_t s) { return t.high[s]; }
    static HalfSet compact_common(const PieceTable& t, std::size_t s) { return t.high_common[s]; }
};

template <Direction D, SolutionCounter& Counter>
void half_search(PieceSetNode node, HalfSet half, int start);

// Half stage at target position k: the other word is known full and is not carried along.
// No hole patterns here: the compact records are one word and a hint, nothing more.
template <Direction D, SolutionCounter& Counter>
void half_stage(PieceSetNode node, HalfSet half, int k) {
    using Side = SearchSide<D>;
    const auto at = static_cast<std::size_t>(k);
    for (PieceSetNode e = node; e->table != nullptr; ++e) {
        const PieceTable& t = *e->table;
        if ((half & Side::compact_common(t, at)) != 0) continue;
        __builtin_prefetch(e->child); // see full_search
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
        for (std::size_t i = 0; i < n; ++i)
            half_search<D, Counter>(e->child, half | fits[i].mask, fits[i].hint);
    }
}

// Contract: every position on the far side of start from the target is full (start itself
// in range unless node is null); the other word is full. Counts completions in Counter.
template <Direction D, SolutionCounter& Counter>
void half_search(PieceSetNode node, HalfSet half, int start) {
    using Side = SearchSide<D>;
    // 1. No piece left: the pieces cover the box exactly, so a full word is a packing.
    if (node == nullptr) {
        if (half == FullHalf) ++Counter.value;
        return;
    }
    // 2. Target: the first empty position from start on, by table lookup, not by shift.
    int k = start;
    while (Side::may_scan(k) && (half & SingleBit32[static_cast<std::size_t>(k)]) != 0)
        k += Side::Step;
    half_stage<D, Counter>(node, half, k);
}

// Contract: board holds exactly the cells of the placed pieces (shifted when ascending),
// node exactly the pieces left, and every position before start in scan order is full.
// Adds one to Counter for each way to complete the board.
template <Direction D, SolutionCounter& Counter>
void full_search(PieceSetNode node, CellSet board, int start) {
    using Side = SearchSide<D>;
    // 1. No piece left: the pieces cover the box exactly, so one full half is a packing.
    if (node == nullptr) {
        if (Side::half(board) == FullHalf) ++Counter.value;
        return;
    }
    // 2. Target: the first empty position from start on.
    int k = start;
    while (Side::may_scan(k) && !(board & SingleBit64[static_cast<std::size_t>(k)]).empty())
        k += Side::Step;
    // 3. The target has crossed into the late half: the other half is full from here on.
    if (Side::in_half_stage(k)) {
        half_stage<D, Counter>(node, Side::half(board), k);
        return;
    }
    // 4. Full-board stage: placements anchored at k that fit and wall in no empty cell.
    const auto at = static_cast<std::size_t>(k);
    for (PieceSetNode e = node; e->table != nullptr; ++e) {
        const PieceTable& t = *e->table;
        if (!(board & Side::common(t, at)).empty()) continue; // every placement here overlaps
        // The child node is read first thing in the next call; the 4095 nodes do not fit
        // in the first-level cache, so start loading it while this list is walked.
        __builtin_prefetch(e->child);
        for (const Placement* p = Side::placements(t, at); !p->mask.empty(); ++p) {
            if (!(p->mask & board).empty()) continue;
            const CellSet b = board | p->mask;
            const HolePattern* h = p->holes;
            while (!((b & h->mask) == h->expected)) ++h; // the zero terminator always matches
            if (!h->mask.empty()) continue;
            full_search<D, Counter>(e->child, b, p->hint);
        }
    }
}

// The four entry points under their own names.
template <SolutionCounter& Counter>
void descending_search(PieceSetNode node, CellSet board, int start) {
    full_search<Direction::Descending, Counter>(node, board, start);
}
template <SolutionCounter& Counter>
void descending_search_low(PieceSetNode node, HalfSet low, int start) {
    half_search<Direction::Descending, Counter>(node, low, start);
}
template <SolutionCounter& Counter>
void ascending_search(PieceSetNode node, CellSet board, int start) {
    full_search<Direction::Ascending, Counter>(node, board, start);
}
template <SolutionCounter& Counter>
void ascending_search_high(PieceSetNode node, HalfSet high, int start) {
    half_search<Direction::Ascending, Counter>(node, high, start);
}

} // namespace cubepack
