// Cell numbering of the 3 x 4 x 5 box and the 64-bit cell sets that every table and search uses.
#pragma once

#include <bit>
#include <cstdint>

namespace cubepack {

//  Cell numbering: cell = x + 3*y + 12*z, x fastest.
//
//        layer z = 0            layer z = 1                 layer z = 4
//   y=3 |  9 10 11 |       y=3 | 21 22 23 |           y=3 | 57 58 59 |
//   y=2 |  6  7  8 |       y=2 | 18 19 20 |    ...    y=2 | 54 55 56 |
//   y=1 |  3  4  5 |       y=1 | 15 16 17 |           y=1 | 51 52 53 |
//   y=0 |  0  1  2 |       y=0 | 12 13 14 |           y=0 | 48 49 50 |
//         x=0 1 2                x=0 1 2                    x=0 1 2
//
//  A CellSet is a 64-bit mask, bit i = cell i, kept as two 32-bit halves (low half first):
//
//   unshifted   hi: cells 32..59 (its top 4 bits always 0)   lo: cells 0..31
//   shifted     hi: cells 28..59                             lo: bits 4..31 = cells 0..27
//
//  The shifted form (cell k at bit k + 4) is what the ascending search works on: it puts
//  32 whole cells into its high half, so the late stage of that search uses one full word.

inline constexpr int BoxX = 3;
inline constexpr int BoxY = 4;
inline constexpr int BoxZ = 5;
inline constexpr int RowCells = BoxX;
inline constexpr int LayerCells = BoxX * BoxY;
inline constexpr int CellCount = BoxX * BoxY * BoxZ; // 60
inline constexpr int ShiftOffset = 4;                // shifted index = cell + ShiftOffset
inline constexpr int BitPositions = 64;
inline constexpr int HalfBits = 32;

using HalfSet = std::uint32_t;
inline constexpr HalfSet FullHalf = ~HalfSet{0};

constexpr int cell_index(int x, int y, int z) {
    return x + RowCells * y + LayerCells * z;
}

struct CellSet {
    HalfSet lo = 0;
    HalfSet hi = 0;

    // The two halves read as one unsigned 64-bit number; the layout is the same on a
    // little-endian machine, so this costs nothing.
    [[nodiscard]] constexpr std::uint64_t bits() const {
        return (std::uint64_t{hi} << HalfBits) | std::uint64_t{lo};
    }
    [[nodiscard]] static constexpr CellSet from_bits(std::uint64_t v) {
        return {static_cast<HalfSet>(v), static_cast<HalfSet>(v >> HalfBits)};
    }
    [[nodiscard]] constexpr bool empty() const { return bits() == 0; }

    friend constexpr CellSet operator&(CellSet a, CellSet b) {
        return from_bits(a.bits() & b.bits());
    }
    friend constexpr CellSet operator|(CellSet a, CellSet b) {
        return from_bits(a.bits() | b.bits());
    }
    friend constexpr CellSet operator~(CellSet a) { return from_bits(~a.bits()); }
    friend constexpr bool operator==(CellSet a, CellSet b) { return a.bits() == b.bits(); }
};

inline constexpr std::uint64_t FullBoxBits = (std::uint64_t{1} << CellCount) - 1;
inline constexpr CellSet FullBox = CellSet::from_bits(FullBoxBits);
inline constexpr CellSet AllOnes = CellSet::from_bits(~std::uint64_t{0});

// Moves every cell k to bit k + 4, as the ascending side expects.
constexpr CellSet to_shifted(CellSet s) {
    return {s.lo << ShiftOffset, (s.hi << ShiftOffset) | (s.lo >> (HalfBits - ShiftOffset))};
}
constexpr CellSet from_shifted(CellSet s) {
    return CellSet::from_bits(s.bits() >> ShiftOffset);
}

// Lowest and highest set bit of a non-empty set (a cell, or a shifted index for shifted sets).
constexpr int lowest_cell(CellSet s) {
    return std::countr_zero(s.bits());
}
constexpr int highest_cell(CellSet s) {
    return BitPositions - 1 - std::countl_zero(s.bits());
}

constexpr CellSet cell_set_of(std::initializer_list<int> cells) {
    std::uint64_t v = 0;
    for (int c : cells) v |= std::uint64_t{1} << c;
    return CellSet::from_bits(v);
}

} // namespace cubepack
