// The depth-first packing search, written once for each direction, board width and pieces form.
#pragma once

#include <cstddef>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <type_traits>
#if defined(__x86_64__) && !defined(__POPCNT__)
#include <cpuid.h>
#endif

#include "board/bit_tables.h"
#include "board/wide_set.h"
#include "search/solution_counter.h"
// After the counters: included before them, the memo's headers moved the benchmark
// programs' counter to another address, and so changed their code.
#include "search/completion_memo.h"
#include "tables/piece_counts.h"
#include "tables/piece_set_graph.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// puzzle: the built-in pieces' four (for any puzzle whose pieces have four cells or more)
// and one.
//
// ByBits: whether the scan finds the target by bit scans over the board's words rather than
// by testing one position after another; the two stop at the same position. The tests cost
// nothing where their branches are foreseen, and the bit scans delay the table reads that
// follow by some cycles. Where the pieces are small, in a box of flat layers or a narrow
// tube, the cells past a placement are full or empty in a pattern the processor learns; in
// one of three cells or more across, or with pieces of four cells or more, they are not.
// --all, one core, medians of 5 to 7, by tests and by bit scans: trominoes in 3 x 3 x 8
// 0.194 s and 0.125 s, Soma cubes 0.030 s and 0.024 s; dominoes in 3 x 22 0.044 s and
// 0.053 s, trominoes in 2 x 66 0.164 s and 0.189 s, in 2 x 3 x 22 0.366 s and 0.403 s;
// pentominoes in 6 x 10 0.414 s and 0.342 s, tetracubes in 2 x 4 x 4 0.0165 s and 0.0133 s,
// heptominoes in 24 x 16 0.0213 s and 0.0205 s. The built-in pieces' own search (the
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

// The other target rule, in the scan bound's place: the target is whichever has the fewest
// fitting placements of the pieces of one copy left and up to Candidates cells (the first
// empty cell in descending order, then the empty cells with the most full face neighbours,
// down to Spread levels below the most: walled-in cells and pockets first). A target that
// nothing fits ends the branch, and so does a piece with no fitting placement. Far fewer
// nodes where dead ends lie deep (20 Y-pentacubes in 5x5x4: 3.7 M where the first empty
// cell takes 261 M); each node costs some bitboard shifts and the counts of its candidates
// in a set of the placements that still fit, which the search carries down
// (tables/cell_choice.h). Where every type has copies, the search carries down how many of
// those cover each cell as well, and the candidates are every empty cell (BasicCellChoice::
// counted; 20 Y's: 3.4 M nodes, 1.7 M of them dead ends that it drops before it enters
// them). The board is the descending side's, and with an arbitrary target
// no position is known full, so the anchor lists, hints and hole patterns do not apply.
template <int Candidates>
struct FewestFits {
    static_assert(Candidates >= 1);
    static constexpr int candidates() { return Candidates; }
    static constexpr int min_cells() { return 1; }
    // Measured on the pentominoes in 3x4x5, one core, medians of three: 32 candidates over
    // two levels of full neighbours 14.7 s, over three 16.5 s, over one 40.6 s; 64 over two
    // 14.7 s, 16 over three 16.5 s, 8, 12 or 16 over two 42 s (ChosenTarget,
    // workers/part_search.h). Puzzles whose types all have copies count every cell.
    static constexpr std::size_t Spread = 1;
};
template <typename Scan>
inline constexpr bool chooses_target = requires { Scan::candidates(); };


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
//   admits(Direction, table, placed)    (where the sink has it) whether the search may go
//                                       down with placed at all: a sink that counts only
//                                       packings of one kind refuses a piece that none of
//                                       them has beside the pieces above it.
// The counting sinks leave enter and leave empty, so they compile to nothing; a sink that
// records the pieces is a separate instantiation and does not slow the counting one.
template <Direction D, typename Sink, typename Table, typename Board>
[[gnu::always_inline]] inline bool admitted(const Table& t, const Board& placed) {
    if constexpr (requires { Sink::admits(D, t, placed); })
        return Sink::admits(D, t, placed);
    else
        return true;
}

template <SolutionCounter& Counter>
struct CountInto {
    static void solution() { ++Counter.value; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// A sink that only counts may remember the completions of late-stage states as well:
//   memo()                              the thread's CompletionMemo (search/completion_memo.h);
//   counted()                           the packings reported so far;
//   add(n)                              n more packings are complete.
// Its search looks each late-stage state up before it searches it. A sink that records the
// pieces, or counts the packings that a rotation keeps, must see every packing, and has none.
template <typename Sink>
inline constexpr bool remembers_completions = requires { Sink::memo(); };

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

// The fit sets of a node's puzzle (every table of it points at the same).
template <typename Board>
[[gnu::always_inline]] inline const BasicCellChoice<Board>& choice_of(BasicPieceSetNode<Board> node) {
    return *node->table->choice;
}
template <typename Board>
[[gnu::always_inline]] inline const BasicCellChoice<Board>& choice_of(CountedNode<Board> node) {
    return *node.counts->tables->choice;
}

// Whether the pieces left after e's piece is down still hold a copy of it. A graph child
// lists the same types up to e's, so its entry at e's place is e's type exactly when a copy
// is left.
template <typename Board>
[[gnu::always_inline]] inline bool copy_left(BasicPieceSetNode<Board> node, BasicPieceSetNode<Board> e) {
    return e->child != nullptr && e->child[e - node].table == e->table;
}
template <typename Board>
[[gnu::always_inline]] inline bool copy_left(CountedNode<Board>, const CountedCursor<Board>& e) {
    return (child_of(e).types >> e.type() & 1U) != 0;
}

// Whether the processor counts bits in one instruction: a portable x86-64 build may not
// assume it, and std::popcount there is a library call that costs a search that chooses its
// cells more than a third of its time.
// Both are templates so that only a program that instantiates such a search has the check
// and its start-up code: the benchmark programs' code stays where it lay, to the byte.
// One CPUID, of leaf 1, whose ECX bit 23 is the instruction: __builtin_cpu_init would run a
// dozen of them, each some microseconds under a hypervisor that traps them.
#if defined(__x86_64__) && !defined(__POPCNT__)
template <typename Word>
inline const bool HasPopcount = [] {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_POPCNT) != 0;
}();
#endif

// The bits of a word: by the instruction wherever the processor has it.
template <typename Word>
[[gnu::always_inline]] inline int bit_count(Word x) {
    static_assert(std::is_same_v<Word, std::uint64_t>);
#if defined(__POPCNT__) || !defined(__x86_64__)
    return std::popcount(x);
#else
    if (HasPopcount<Word>) [[likely]] {
        std::uint64_t n;
        asm("popcnt %1, %0" : "=r"(n) : "r"(x));
        return static_cast<int>(n);
    }
    x -= (x >> 1) & 0x5555555555555555U;
    x = (x & 0x3333333333333333U) + ((x >> 2) & 0x3333333333333333U);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fU;
    return static_cast<int>((x * 0x0101010101010101U) >> 56);
#endif
}

// A fit set as the search carries it: the words, and which of them may hold a placement
// (a word outside live holds none, whatever it reads), so that every pass skips the words
// that the pieces placed have emptied.
struct FitSet {
    const std::uint64_t* words;
    WordMask live;
};

// The fitting placements in the rows' words `in`, counted up to bound (at least).
template <typename Word>
[[gnu::always_inline]] inline int fits_in(const Word* fit, const Word* row, WordMask in,
                                          int bound) {
    int n = 0;
    for (; in != 0 && n < bound; in &= in - 1) {
        const auto w = static_cast<std::size_t>(std::countr_zero(in));
        n += bit_count(fit[w] & row[w]);
    }
    return n;
}

// The cell of a search that chooses it (FewestFits): the candidate with the fewest fitting
// placements, the first of them on a tie, and that count; a cell of -1 when none has fewer
// than bound.
struct ChosenCell {
    int cell = -1;
    int fits = 0;
};
template <typename Scan, typename Board>
[[gnu::always_inline]] inline ChosenCell
choose_cell(const Board& board, FitSet fit, const BasicCellChoice<Board>& choice, int bound) {
    using Traits = BoardTraits<Board>;
    const Board empty = ~board;
    // ge[k]: the empty cells with at least k full face neighbours (a wall counts).
    std::array<Board, FaceDirections + 1> ge{};
    ge[0] = empty;
    for (std::size_t d = 0; d < FaceDirections; ++d) {
        const Board full = (choice.above[d] ? Traits::down(board, choice.step[d])
                                            : Traits::up(board, choice.step[d])) |
                           choice.wall[d];
        for (std::size_t k = d + 1; k >= 1; --k) ge[k] = ge[k] | (ge[k - 1] & full);
    }
    std::size_t top = FaceDirections;
    while (top > 0 && ge[top].empty()) --top;
    const std::size_t lowest = top >= Scan::Spread ? top - Scan::Spread : 0;
    const auto count = [&](int cell, int below) {
        return fits_in(fit.words, choice.covering(cell),
                       fit.live & choice.cover_words[static_cast<std::size_t>(cell)], below);
    };
    ChosenCell best{-1, bound};
    int cell = Traits::highest(empty);
    if (const int n = count(cell, best.fits); n < best.fits) best = {cell, n};
    // The rest by level, the most full neighbours first: the fewest fits usually lie there,
    // and a low count found early cuts the counts after it short.
    Board seen = Traits::single(cell);
    int tried = 1;
    for (std::size_t level = top + 1; level-- > lowest && tried < Scan::candidates() && best.fits > 1;) {
        for (Board at = ge[level] & ~seen; !at.empty() && tried < Scan::candidates() && best.fits > 1;
             ++tried) {
            cell = Traits::highest(at);
            at = at & ~Traits::single(cell);
            if (const int n = count(cell, best.fits); n < best.fits) best = {cell, n};
        }
        seen = seen | ge[level];
    }
    return best;
}

// The fewest fits of any cell, and the highest cell that has them: full cells read more than
// any count (cell_choice.h), so an empty cell with none reads 0 and ends the branch.
template <typename Board>
[[gnu::always_inline]] inline ChosenCell fewest_cell(const FitCounts<Board>& counts) {
    constexpr int Cells = board_positions<Board>;
#if defined(__SSE2__)
    static_assert(Cells % 8 == 0);
    const auto at = [&](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts.data() + i));
    };
    __m128i m = at(0);
    for (int i = 8; i < Cells; i += 8) m = _mm_min_epi16(m, at(i));
    m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0xB1));
    m = _mm_min_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
    const auto fewest = static_cast<FitCount>(_mm_cvtsi128_si32(m));
    const __m128i wanted = _mm_set1_epi16(fewest);
    int i = Cells - 8;
    unsigned hit = 0;
    while ((hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(at(i), wanted)))) == 0)
        i -= 8; // the fewest is somewhere, so this stops
    return {i + (31 - std::countl_zero(hit)) / 2, fewest};
#else
    ChosenCell best{-1, FullCell + 1};
    for (int i = Cells; i-- > 0;)
        if (counts[static_cast<std::size_t>(i)] < best.fits)
            best = {i, counts[static_cast<std::size_t>(i)]};
    return best;
#endif
}

// Calls f(table, last) for the table of each piece type left, in type order, with last
// whether it is that type's last copy, until f returns false; no side effect.
template <typename Board, typename F>
[[gnu::always_inline]] inline void for_each_type_copies(BasicPieceSetNode<Board> node, F&& f) {
    for (BasicPieceSetNode<Board> e = node; e->table != nullptr; ++e)
        if (!f(*e->table, !copy_left(node, e))) return;
}
template <typename Board, typename F>
[[gnu::always_inline]] inline void for_each_type_copies(CountedNode<Board> node, F&& f) {
    for (std::uint64_t t = node.types; t != 0; t &= t - 1) {
        const auto type = static_cast<std::size_t>(std::countr_zero(t));
        if (!f(node.counts->tables[type], node.counts->copies[type] == 1)) return;
    }
}

// One step of a search that chooses its target (FewestFits): every fitting placement that
// covers the target, pieces in node order and placements by their highest cell. fit holds
// exactly the placements of the pieces left that fit board.
template <typename Sink, typename Scan, typename Node>
void chosen_search(Node node, const BoardOf<Node>& board, FitSet fit) {
    using Board = BoardOf<Node>;
    if (no_piece_left(node)) {
        if ((~board).empty()) Sink::solution();
        return;
    }
    const BasicCellChoice<Board>& choice = choice_of(node);
    // The target: the piece of one copy left with the fewest fitting placements, or a cell
    // with fewer still; a piece or a cell with none ends the branch. Every completion puts
    // down exactly one of the target's fitting placements, so the step branches on those.
    int piece_fits = INT_MAX;
    const std::uint64_t* cover = nullptr;
    bool dead = false;
    for_each_type_copies(node, [&](const BasicPieceTable<Board>& t, bool last) {
        const auto type = static_cast<std::size_t>(t.type);
        const int n = fits_in(fit.words, choice.placements_of(t.type),
                              fit.live & choice.type_words[type], last ? piece_fits : 1);
        dead = n == 0;
        if (last && n < piece_fits) {
            piece_fits = n;
            cover = choice.placements_of(t.type);
        }
        return !dead;
    });
    if (dead) return;
    if (const ChosenCell c = choose_cell<Scan>(board, fit, choice, piece_fits); c.cell >= 0) {
        if (c.fits == 0) return;
        cover = choice.covering(c.cell);
    }
    FitWords next; // left uninitialised: only the words of its live set are read
    for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
        const BasicPieceTable<Board>& t = table_of(e);
        const std::uint64_t* own = choice.placements_of(t.type);
        const WordMask own_words = choice.type_words[static_cast<std::size_t>(t.type)];
        const bool keeps = copy_left(node, e);
        for (WordMask in = fit.live & own_words; in != 0; in &= in - 1) {
            const auto w = static_cast<std::size_t>(std::countr_zero(in));
            for (std::uint64_t x = fit.words[w] & cover[w] & own[w]; x != 0; x &= x - 1) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(x));
                const std::uint64_t* ruled_out = choice.conflicts_of(i);
                WordMask live = 0;
                for (WordMask k = fit.live; k != 0; k &= k - 1) {
                    const auto j = static_cast<std::size_t>(std::countr_zero(k));
                    std::uint64_t v = fit.words[j] & ~ruled_out[j];
                    if (!keeps) v &= ~own[j];
                    next[j] = v;
                    live |= WordMask{v != 0} << j;
                }
                const Board& cells = choice.cells[i];
                if (!admitted<Direction::Descending, Sink>(t, cells)) continue;
                Sink::enter(Direction::Descending, t, cells);
                chosen_search<Sink, Scan>(child_of(e), board | cells, FitSet{next.data(), live});
                Sink::leave();
            }
        }
    }
}

// Takes placement r off the fit counts of its cells: whether each of them keeps one. Where
// every piece has N cells (N > 0) the lists are N apart and the loop has a fixed length.
template <std::size_t N, typename Board>
[[gnu::always_inline]] inline bool take_off(FitCount* counts, const BasicCellChoice<Board>& choice,
                                            std::size_t r) {
    bool kept = true;
    if constexpr (N > 0) {
        const std::uint16_t* cells = choice.cell_list + r * N;
#pragma GCC unroll 8
        for (std::size_t c = 0; c < N; ++c) kept &= --counts[cells[c]] != 0;
    } else {
        for (auto c = choice.cell_start[r]; c < choice.cell_start[r + 1]; ++c)
            kept &= --counts[choice.cell_list[c]] != 0;
    }
    return kept;
}

// The same step where the fit counts of every cell are carried down (BasicCellChoice::
// counted): the target is the piece of one copy left with the fewest fitting placements, or
// any empty cell with fewer still, the highest of those with the fewest. counts holds how
// many placements of fit cover each cell.
template <typename Sink, typename Scan, std::size_t N, typename Node>
void counted_search(Node node, const BoardOf<Node>& board, FitSet fit,
                    const FitCounts<BoardOf<Node>>& counts) {
    using Board = BoardOf<Node>;
    if (no_piece_left(node)) {
        if ((~board).empty()) Sink::solution();
        return;
    }
    const BasicCellChoice<Board>& choice = choice_of(node);
    // The target: the piece of one copy left with the fewest fitting placements, or a cell
    // with fewer still; a piece or a cell with none ends the branch. Every completion puts
    // down exactly one of the target's fitting placements, so the step branches on those.
    int piece_fits = INT_MAX;
    const std::uint64_t* cover = nullptr;
    bool dead = false;
    for_each_type_copies(node, [&](const BasicPieceTable<Board>& t, bool last) {
        const auto type = static_cast<std::size_t>(t.type);
        const int n = fits_in(fit.words, choice.placements_of(t.type),
                              fit.live & choice.type_words[type], last ? piece_fits : 1);
        dead = n == 0;
        if (last && n < piece_fits) {
            piece_fits = n;
            cover = choice.placements_of(t.type);
        }
        return !dead;
    });
    if (dead) return;
    if (const ChosenCell c = fewest_cell<Board>(counts); c.fits < piece_fits) {
        if (c.fits == 0) return;
        cover = choice.covering(c.cell);
    }
    FitWords next;         // left uninitialised: only the words of its live set are read
    FitCounts<Board> left; // a copy of counts for each child, less what its placement rules out
    for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
        const BasicPieceTable<Board>& t = table_of(e);
        const std::uint64_t* own = choice.placements_of(t.type);
        const WordMask own_words = choice.type_words[static_cast<std::size_t>(t.type)];
        // The last copy going down takes every other place of its type with it.
        const std::uint64_t all_own = copy_left(node, e) ? 0 : ~std::uint64_t{0};
        for (WordMask in = fit.live & own_words; in != 0; in &= in - 1) {
            const auto w = static_cast<std::size_t>(std::countr_zero(in));
            for (std::uint64_t x = fit.words[w] & cover[w] & own[w]; x != 0; x &= x - 1) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(x));
                const std::uint64_t* ruled_out = choice.conflicts_of(i);
                // Its own cells are full first, so that only an empty cell can fall to no
                // fits: that child is dead, and its counts stop there.
                left = counts;
                for (auto c = choice.cell_start[i]; c < choice.cell_start[i + 1]; ++c)
                    left[choice.cell_list[c]] = FullCell;
                bool alive = true;
                WordMask live = 0;
                for (WordMask k = fit.live; k != 0 && alive; k &= k - 1) {
                    const auto j = static_cast<std::size_t>(std::countr_zero(k));
                    const std::uint64_t gone = fit.words[j] & (ruled_out[j] | (own[j] & all_own));
                    const std::uint64_t v = fit.words[j] & ~gone;
                    next[j] = v;
                    live |= WordMask{v != 0} << j;
                    for (std::uint64_t g = gone; g != 0; g &= g - 1) {
                        const std::size_t r =
                            j * 64 + static_cast<std::size_t>(std::countr_zero(g));
                        alive &= take_off<N>(left.data(), choice, r);
                    }
                }
                if (!alive) continue;
                const Board& cells = choice.cells[i];
                if (!admitted<Direction::Descending, Sink>(t, cells)) continue;
                Sink::enter(Direction::Descending, t, cells);
                counted_search<Sink, Scan, N>(child_of(e), board | cells, FitSet{next.data(), live},
                                              left);
                Sink::leave();
            }
        }
    }
}

// The start of a search that chooses its target: the fit set of board and the pieces left.
template <typename Sink, typename Scan, typename Node>
void chosen_start(Node node, const BoardOf<Node>& board) {
    using Board = BoardOf<Node>;
    if (no_piece_left(node)) {
        if ((~board).empty()) Sink::solution();
        return;
    }
    const BasicCellChoice<Board>& choice = choice_of(node);
    FitWords fit{};
    WordMask live = 0;
    for_each_type_copies(node, [&](const BasicPieceTable<Board>& t, bool) {
        const auto type = static_cast<std::size_t>(t.type);
        for (auto i = static_cast<std::size_t>(choice.first[type]);
             i < static_cast<std::size_t>(choice.first[type + 1]); ++i)
            if ((choice.cells[i] & board).empty()) {
                fit[i / 64] |= std::uint64_t{1} << (i % 64);
                live |= WordMask{1} << (i / 64);
            }
        return true;
    });
    if (!choice.counted) {
        chosen_search<Sink, Scan>(node, board, FitSet{fit.data(), live});
        return;
    }
    FitCounts<Board> counts{};
    for (std::size_t c = 0; c < static_cast<std::size_t>(board_positions<Board>); ++c)
        if (is_full(board, static_cast<int>(c))) counts[c] = FullCell;
    for (WordMask in = live; in != 0; in &= in - 1) {
        const auto w = static_cast<std::size_t>(std::countr_zero(in));
        for (std::uint64_t x = fit[w]; x != 0; x &= x - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(x));
            for (auto c = choice.cell_start[i]; c < choice.cell_start[i + 1]; ++c)
                ++counts[choice.cell_list[c]];
        }
    }
    // Pieces of four and five cells, the commonest, have lists of a fixed length.
    if (choice.piece_cells == 4)
        counted_search<Sink, Scan, 4>(node, board, FitSet{fit.data(), live}, counts);
    else if (choice.piece_cells == 5)
        counted_search<Sink, Scan, 5>(node, board, FitSet{fit.data(), live}, counts);
    else
        counted_search<Sink, Scan, 0>(node, board, FitSet{fit.data(), live}, counts);
}

// Contract: board holds exactly the cells of the placed pieces (shifted when ascending),
// node exactly the pieces left, and every position before start in scan order is full.
// Reports to Sink one solution for each way to complete the board.
// A search that chooses its target (FewestFits) is descending, takes no start and asks only
// the first two.
template <Direction D, typename Sink, typename Scan = BuiltInScan, typename Node = PieceSetNode>
void full_search(Node node, BoardOf<Node> board, int start) {
    using Board = BoardOf<Node>;
    if constexpr (chooses_target<Scan>) {
        static_assert(D == Direction::Descending);
        (void)start;
        chosen_start<Sink, Scan>(node, board);
    } else {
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
