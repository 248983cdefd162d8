// Cell sets of several 64-bit words: the boards of more than 64 cells, and the rooms' cell masks.
//
// The rooms above the engine keep every set in the widest form, so that none truncates one.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "board/cell_set.h"

namespace cubepack {

// The widest board: eight words, 512 cells. The engine has a search for each of its boards
// (BoardWidths, below), and a puzzle takes the narrowest that holds it.
inline constexpr int MaxBoardWords = 8;
inline constexpr int WordBits = 64;
inline constexpr int MaxBoardCells = MaxBoardWords * WordBits;

// Bit i is cell i, word i / 64 holding it. A number converts to the set of its bits (in the
// lowest word), so that code written for one word reads the same for several.
template <int Words>
struct WideSet {
    static_assert(Words >= 1 && Words <= MaxBoardWords);
    static constexpr int WordCount = Words;
    static constexpr int Positions = Words * WordBits;

    std::array<std::uint64_t, Words> w{};

    constexpr WideSet() = default;
    constexpr WideSet(std::uint64_t low) : w{} { w[0] = low; } // implicit, as said above

    [[nodiscard]] static constexpr WideSet single(int i) {
        WideSet s;
        s.set(i);
        return s;
    }
    // Cells 0 .. n-1.
    [[nodiscard]] static constexpr WideSet first(int n) {
        WideSet s;
        for (int k = 0; k < Words && n > 0; ++k, n -= WordBits)
            s.w[static_cast<std::size_t>(k)] =
                n >= WordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        return s;
    }

    [[nodiscard]] constexpr bool empty() const {
        std::uint64_t any = 0;
        for (const std::uint64_t x : w) any |= x;
        return any == 0;
    }
    [[nodiscard]] constexpr bool test(int i) const {
        return (w[static_cast<std::size_t>(i / WordBits)] >> (i % WordBits) & 1U) != 0;
    }
    constexpr void set(int i) {
        w[static_cast<std::size_t>(i / WordBits)] |= std::uint64_t{1} << (i % WordBits);
    }
    constexpr void reset(int i) {
        w[static_cast<std::size_t>(i / WordBits)] &= ~(std::uint64_t{1} << (i % WordBits));
    }
    // Lowest and highest cell of a non-empty set; Positions and -1 for the empty set.
    [[nodiscard]] constexpr int lowest() const {
        for (int k = 0; k < Words; ++k)
            if (w[static_cast<std::size_t>(k)] != 0)
                return k * WordBits + std::countr_zero(w[static_cast<std::size_t>(k)]);
        return Positions;
    }
    [[nodiscard]] constexpr int highest() const {
        for (int k = Words - 1; k >= 0; --k)
            if (w[static_cast<std::size_t>(k)] != 0)
                return k * WordBits + WordBits - 1 - std::countl_zero(w[static_cast<std::size_t>(k)]);
        return -1;
    }
    [[nodiscard]] constexpr int count() const {
        int n = 0;
        for (const std::uint64_t x : w) n += std::popcount(x);
        return n;
    }
    // The set without its lowest cell.
    [[nodiscard]] constexpr WideSet without_lowest() const {
        WideSet s = *this;
        for (std::uint64_t& x : s.w)
            if (x != 0) {
                x &= x - 1;
                break;
            }
        return s;
    }
    // Calls f(cell) for every cell, lowest first.
    template <typename F>
    constexpr void for_each(F&& f) const {
        for (int k = 0; k < Words; ++k)
            for (std::uint64_t x = w[static_cast<std::size_t>(k)]; x != 0; x &= x - 1)
                f(k * WordBits + std::countr_zero(x));
    }

    friend constexpr WideSet operator&(WideSet a, const WideSet& b) {
        for (std::size_t k = 0; k < Words; ++k) a.w[k] &= b.w[k];
        return a;
    }
    friend constexpr WideSet operator|(WideSet a, const WideSet& b) {
        for (std::size_t k = 0; k < Words; ++k) a.w[k] |= b.w[k];
        return a;
    }
    friend constexpr WideSet operator^(WideSet a, const WideSet& b) {
        for (std::size_t k = 0; k < Words; ++k) a.w[k] ^= b.w[k];
        return a;
    }
    friend constexpr WideSet operator~(WideSet a) {
        for (std::uint64_t& x : a.w) x = ~x;
        return a;
    }
    constexpr WideSet& operator&=(const WideSet& b) { return *this = *this & b; }
    constexpr WideSet& operator|=(const WideSet& b) { return *this = *this | b; }
    // Every cell moved up (<<) or down (>>) by n positions, cells past either end dropped.
    friend constexpr WideSet operator<<(const WideSet& a, int n) {
        WideSet s;
        const int words = n / WordBits;
        const int bits = n % WordBits;
        for (int k = Words - 1; k >= words; --k) {
            const auto from = static_cast<std::size_t>(k - words);
            std::uint64_t x = a.w[from] << bits;
            if (bits != 0 && from > 0) x |= a.w[from - 1] >> (WordBits - bits);
            s.w[static_cast<std::size_t>(k)] = x;
        }
        return s;
    }
    friend constexpr WideSet operator>>(const WideSet& a, int n) {
        WideSet s;
        const int words = n / WordBits;
        const int bits = n % WordBits;
        for (int k = 0; k + words < Words; ++k) {
            const auto from = static_cast<std::size_t>(k + words);
            std::uint64_t x = a.w[from] >> bits;
            if (bits != 0 && from + 1 < Words) x |= a.w[from + 1] << (WordBits - bits);
            s.w[static_cast<std::size_t>(k)] = x;
        }
        return s;
    }
    friend constexpr bool operator==(const WideSet&, const WideSet&) = default;
    // As numbers: the highest word decides first, so one word orders as a std::uint64_t.
    friend constexpr std::strong_ordering operator<=>(const WideSet& a, const WideSet& b) {
        for (int k = Words - 1; k >= 0; --k) {
            const auto i = static_cast<std::size_t>(k);
            if (a.w[i] != b.w[i]) return a.w[i] <=> b.w[i];
        }
        return std::strong_ordering::equal;
    }

    // The first N words (N at most Words), or the set in more words.
    template <int N>
    [[nodiscard]] constexpr WideSet<N> resized() const {
        WideSet<N> s;
        for (std::size_t k = 0; k < static_cast<std::size_t>(N < Words ? N : Words); ++k)
            s.w[k] = w[k];
        return s;
    }
};

// The cells of a board of any width, as the rooms above the engine keep them.
using BoardMask = WideSet<MaxBoardWords>;

// What the search needs of a board type beyond & | ~ ==: its size, its single cells, its two
// 32-bit ends and its shifts. The one-word board is today's CellSet, with its tables.
template <typename Board>
struct BoardTraits;

template <>
struct BoardTraits<CellSet> {
    static constexpr int Words = 1;
    static constexpr int Positions = BitPositions;
    static constexpr CellSet single(int i) {
        return CellSet::from_bits(std::uint64_t{1} << i);
    }
    static constexpr HalfSet low_half(CellSet b) { return b.lo; }
    static constexpr HalfSet high_half(CellSet b) { return b.hi; }
    static constexpr CellSet from_low_half(HalfSet h) { return {h, 0}; }
    static constexpr CellSet from_high_half(HalfSet h) { return {0, h}; }
    static constexpr CellSet up(CellSet s, int n) { return CellSet::from_bits(s.bits() << n); }
    static constexpr CellSet down(CellSet s, int n) { return CellSet::from_bits(s.bits() >> n); }
    static constexpr int lowest(CellSet s) { return std::countr_zero(s.bits()); }
    static constexpr int highest(CellSet s) { return BitPositions - 1 - std::countl_zero(s.bits()); }
    static constexpr int count(CellSet s) { return std::popcount(s.bits()); }
    static constexpr BoardMask mask(CellSet s) { return BoardMask(s.bits()); }
    static constexpr CellSet from_mask(const BoardMask& m) { return CellSet::from_bits(m.w[0]); }
    // Word i of the board (bit b of it is position 64 i + b): the one word.
    static constexpr std::uint64_t word(CellSet s, std::size_t) { return s.bits(); }
};

template <int W>
struct BoardTraits<WideSet<W>> {
    using Set = WideSet<W>;
    static constexpr int Words = W;
    static constexpr int Positions = Set::Positions;
    static constexpr Set single(int i) { return Set::single(i); }
    static constexpr HalfSet low_half(const Set& b) { return static_cast<HalfSet>(b.w[0]); }
    static constexpr HalfSet high_half(const Set& b) {
        return static_cast<HalfSet>(b.w[Words - 1] >> HalfBits);
    }
    static constexpr Set from_low_half(HalfSet h) { return Set(h); }
    static constexpr Set from_high_half(HalfSet h) {
        Set s;
        s.w[Words - 1] = std::uint64_t{h} << HalfBits;
        return s;
    }
    static constexpr Set up(const Set& s, int n) { return s << n; }
    static constexpr Set down(const Set& s, int n) { return s >> n; }
    static constexpr int lowest(const Set& s) { return s.lowest(); }
    static constexpr int highest(const Set& s) { return s.highest(); }
    static constexpr int count(const Set& s) { return s.count(); }
    static constexpr BoardMask mask(const Set& s) { return s.template resized<MaxBoardWords>(); }
    static constexpr Set from_mask(const BoardMask& m) { return m.template resized<Words>(); }
    static constexpr std::uint64_t word(const Set& s, std::size_t i) { return s.w[i]; }
};

template <typename Board>
inline constexpr int board_positions = BoardTraits<Board>::Positions;

// Calls f(cell) for every cell of a set of either kind, lowest first.
template <typename Board, typename F>
constexpr void for_each_cell(const Board& cells, F&& f) {
    if constexpr (std::is_same_v<Board, CellSet>) {
        for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1) f(std::countr_zero(b));
    } else {
        cells.for_each(f);
    }
}

// The engine's boards, narrowest first: one word (the built-in box and every puzzle of up to
// 64 cells), then two, four and eight. This is the one list of them: the tables, the searches
// and the pieces of a part are made for each board on it, and a width chosen at run time
// reaches its board through with_board. A new width is one more entry here, within
// MaxBoardWords. The list is a macro, M(board) for each, for what only a macro can write for
// each board (explicit instantiations); BoardWidths is the same list as a type.
using Board2 = WideSet<2>;
using Board4 = WideSet<4>;
using Board8 = WideSet<8>;
#define CUBEPACK_FOR_EACH_BOARD(M) M(CellSet) M(Board2) M(Board4) M(Board8)

template <typename... Types>
struct TypeList {};
template <typename... A, typename... B>
constexpr TypeList<A..., B...> operator+(TypeList<A...>, TypeList<B...>) {
    return {};
}
#define CUBEPACK_BOARD_IN_LIST(Board) +TypeList<Board>{}
using BoardWidths = decltype(TypeList<>{} CUBEPACK_FOR_EACH_BOARD(CUBEPACK_BOARD_IN_LIST));
#undef CUBEPACK_BOARD_IN_LIST

template <typename Board, typename... Wider, typename F>
constexpr decltype(auto) with_board_of(TypeList<Board, Wider...>, int words, F&& f) {
    if constexpr (sizeof...(Wider) == 0)
        return f(Board{});
    else if (words <= BoardTraits<Board>::Words)
        return f(Board{});
    else
        return with_board_of(TypeList<Wider...>{}, words, f);
}

// Calls f(board), board a value of the narrowest engine board of words words or more (the
// widest where none has so many), and returns what it returns.
template <typename F>
constexpr decltype(auto) with_board(int words, F&& f) {
    return with_board_of(BoardWidths{}, words, f);
}

// How many widths the list has, and the place in it of the narrowest board of words words or
// more: for what is measured per width, such as a search node's cost.
template <typename... Boards>
constexpr std::size_t list_size(TypeList<Boards...>) {
    return sizeof...(Boards);
}
inline constexpr std::size_t BoardWidthCount = list_size(BoardWidths{});
template <typename Board, typename... Boards>
constexpr std::size_t place_in(TypeList<Boards...>) {
    constexpr std::array<bool, sizeof...(Boards)> same{std::is_same_v<Board, Boards>...};
    std::size_t place = 0;
    while (!same[place]) ++place;
    return place;
}
constexpr std::size_t board_width_index(int words) {
    return with_board(words,
                      [](auto board) { return place_in<decltype(board)>(BoardWidths{}); });
}
static_assert(board_width_index(1) == 0 && board_width_index(2) == 1 &&
              board_width_index(3) == 2 && board_width_index(MaxBoardWords) == BoardWidthCount - 1);

// The words of the narrowest engine board that holds cells cells.
constexpr int board_words_for(int cells) {
    return with_board((cells + WordBits - 1) / WordBits,
                      [](auto board) { return BoardTraits<decltype(board)>::Words; });
}
static_assert(board_words_for(MaxBoardCells) == MaxBoardWords,
              "the widest engine board holds MaxBoardCells");

} // namespace cubepack
