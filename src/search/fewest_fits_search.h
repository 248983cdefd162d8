// The search that chooses its target by the fewest fitting placements: fit sets, counts, popcount.
#pragma once

#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#if defined(__x86_64__) && !defined(__POPCNT__)
#include <cpuid.h>
#endif

#include "board/bit_tables.h"
#include "board/wide_set.h"
#include "search/search_sink.h"
#include "tables/cell_choice.h"
#include "tables/piece_counts.h"
#include "tables/piece_set_graph.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cubepack {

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
    // Of those tried on the pentominoes in 3x4x5, 32 candidates over two levels of full
    // neighbours (ChosenTarget, split/work_part.h) are as fast as 64 and faster than 16 over
    // three, or any over one; 8, 12 or 16 over two are far slower. Puzzles whose types all
    // have copies count every cell.
    static constexpr std::size_t Spread = 1;
};
template <typename Scan>
inline constexpr bool chooses_target = requires { Scan::candidates(); };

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
// assume it, and std::popcount there is a library call, in which a search that chooses its
// cells would spend a large share of its time.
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
    // Marked as the searches' steps are (for_each_target_fit): left to choose, the compiler
    // calls it in the searches of the sinks that record.
    const auto count = [&](int cell, int below) __attribute__((always_inline)) {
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

// Whether no piece is left, which ends the branch: then the board is a packing where it is
// full, and Sink hears of it.
template <typename Sink, typename Node>
[[gnu::always_inline]] inline bool finished(Node node, const BoardOf<Node>& board) {
    if (!no_piece_left(node)) return false;
    if ((~board).empty()) Sink::solution();
    return true;
}

// The piece a step may target: the piece of one copy left with the fewest fitting placements
// (the row of its type's placements, and how many of them fit; none where every type left
// has copies), and whether some piece has none, which ends the branch.
struct PieceTarget {
    const std::uint64_t* row = nullptr;
    int fits = INT_MAX;
    bool dead = false;
};
template <typename Node>
[[gnu::always_inline]] inline PieceTarget piece_target(Node node, FitSet fit) {
    using Board = BoardOf<Node>;
    const BasicCellChoice<Board>& choice = choice_of(node);
    PieceTarget piece;
    for_each_type_copies(node, [&](const BasicPieceTable<Board>& t, bool last) {
        const auto type = static_cast<std::size_t>(t.type);
        const int n = fits_in(fit.words, choice.placements_of(t.type),
                              fit.live & choice.type_words[type], last ? piece.fits : 1);
        piece.dead = n == 0;
        if (last && n < piece.fits) {
            piece.fits = n;
            piece.row = choice.placements_of(t.type);
        }
        return !piece.dead;
    });
    return piece;
}

// A step's target, as the row of placements it branches on: the piece's, or the cell's where
// the cell has fewer fitting placements still (nullptr where it has none, which ends the
// branch). Every completion puts down exactly one of the target's fitting placements, so the
// step branches on those.
template <typename Board>
[[gnu::always_inline]] inline const std::uint64_t*
target_row(const BasicCellChoice<Board>& choice, const PieceTarget& piece, ChosenCell cell) {
    if (cell.fits >= piece.fits) return piece.row;
    return cell.fits == 0 ? nullptr : choice.covering(cell.cell);
}

// Calls step(e, t, i, own, keeps) for every fitting placement i in the target's row: e the
// piece's place in node, t its table, own its type's placements, keeps whether a copy of it
// is left once it is down; pieces in node order and placements by their highest cell. A
// step is large, and left to choose the compiler calls some of them: each search marks its
// step always_inline, so that the loops compile as they did written out in each search.
template <typename Node, typename Step>
[[gnu::always_inline]] inline void for_each_target_fit(Node node, FitSet fit,
                                                       const std::uint64_t* row, Step&& step) {
    using Board = BoardOf<Node>;
    const BasicCellChoice<Board>& choice = choice_of(node);
    for (auto e = first_piece(node); has_piece(e); e = next_piece(e)) {
        const BasicPieceTable<Board>& t = table_of(e);
        const std::uint64_t* own = choice.placements_of(t.type);
        const WordMask own_words = choice.type_words[static_cast<std::size_t>(t.type)];
        const bool keeps = copy_left(node, e);
        for (WordMask in = fit.live & own_words; in != 0; in &= in - 1) {
            const auto w = static_cast<std::size_t>(std::countr_zero(in));
            for (std::uint64_t x = fit.words[w] & row[w] & own[w]; x != 0; x &= x - 1)
                step(e, t, w * 64 + static_cast<std::size_t>(std::countr_zero(x)), own, keeps);
        }
    }
}

// One step of a search that chooses its target (FewestFits) among a few cells. fit holds
// exactly the placements of the pieces left that fit board.
template <typename Sink, typename Scan, typename Node>
void chosen_search(Node node, const BoardOf<Node>& board, FitSet fit) {
    using Board = BoardOf<Node>;
    if (finished<Sink>(node, board)) return;
    const BasicCellChoice<Board>& choice = choice_of(node);
    const PieceTarget piece = piece_target(node, fit);
    if (piece.dead) return;
    const std::uint64_t* row =
        target_row(choice, piece, choose_cell<Scan>(board, fit, choice, piece.fits));
    if (row == nullptr) return;
    FitWords next; // left uninitialised: only the words of its live set are read
    const auto step = [&](auto e, const BasicPieceTable<Board>& t, std::size_t i,
                          const std::uint64_t* own, bool keeps) __attribute__((always_inline)) {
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
        descend<Direction::Descending, Sink>(t, cells, [&] {
            chosen_search<Sink, Scan>(child_of(e), board | cells, FitSet{next.data(), live});
        });
    };
    for_each_target_fit(node, fit, row, step);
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
    if (finished<Sink>(node, board)) return;
    const BasicCellChoice<Board>& choice = choice_of(node);
    const PieceTarget piece = piece_target(node, fit);
    if (piece.dead) return;
    const std::uint64_t* row = target_row(choice, piece, fewest_cell<Board>(counts));
    if (row == nullptr) return;
    FitWords next;         // left uninitialised: only the words of its live set are read
    FitCounts<Board> left; // a copy of counts for each child, less what its placement rules out
    const auto step = [&](auto e, const BasicPieceTable<Board>& t, std::size_t i,
                          const std::uint64_t* own, bool keeps) __attribute__((always_inline)) {
        // The last copy going down takes every other place of its type with it.
        const std::uint64_t all_own = keeps ? 0 : ~std::uint64_t{0};
        const std::uint64_t* ruled_out = choice.conflicts_of(i);
        // Its own cells are full first, so that only an empty cell can fall to no fits: that
        // child is dead, and its counts stop there.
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
                const std::size_t r = j * 64 + static_cast<std::size_t>(std::countr_zero(g));
                alive &= take_off<N>(left.data(), choice, r);
            }
        }
        if (!alive) return;
        const Board& cells = choice.cells[i];
        descend<Direction::Descending, Sink>(t, cells, [&] {
            counted_search<Sink, Scan, N>(child_of(e), board | cells, FitSet{next.data(), live},
                                          left);
        });
    };
    for_each_target_fit(node, fit, row, step);
}

// The start of a search that chooses its target: the fit set of board and the pieces left.
template <typename Sink, typename Scan, typename Node>
void chosen_start(Node node, const BoardOf<Node>& board) {
    using Board = BoardOf<Node>;
    if (finished<Sink>(node, board)) return;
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

} // namespace cubepack
