// The five lookup tables for single cells and neighbourhoods, built at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/cell_set.h"
#include "board/wide_set.h"

namespace cubepack {

using CellTable = std::array<CellSet, BitPositions>;

// One set for each position of a board of any width.
template <typename Board>
using BoardTable = std::array<Board, static_cast<std::size_t>(board_positions<Board>)>;

// SingleBit64[i]: bit i alone. The searches test one cell with a table read and an AND
// instead of a variable 64-bit shift.
inline constexpr CellTable SingleBit64 = [] {
    CellTable t{};
    for (std::size_t i = 0; i < BitPositions; ++i) t[i] = CellSet::from_bits(std::uint64_t{1} << i);
    return t;
}();

// Whether position k of a board is full. One word reads the table, a test by table lookup
// and not by a variable shift; wider boards test their word.
[[gnu::always_inline]] inline bool is_full(CellSet board, int k) {
    return !(board & SingleBit64[static_cast<std::size_t>(k)]).empty();
}
template <int Words>
[[gnu::always_inline]] inline bool is_full(const WideSet<Words>& board, int k) {
    return board.test(k);
}

// The cell at box coordinates (x, y, z) as a set of one.
constexpr CellSet cell_bit(int x, int y, int z) {
    return SingleBit64[static_cast<std::size_t>(cell_index(x, y, z))];
}

// BitsBelow64[i]: every bit below bit i (entry 0 empty).
inline constexpr CellTable BitsBelow64 = [] {
    CellTable t{};
    for (std::size_t i = 1; i < BitPositions; ++i) t[i] = t[i - 1] | SingleBit64[i - 1];
    return t;
}();

// SingleBit32[i]: bit (i mod 32) of one half. It has 64 entries so that the half stages can
// index it by cell (0..31) or by shifted index (32..63) directly, with no subtraction.
inline constexpr std::array<HalfSet, BitPositions> SingleBit32 = [] {
    std::array<HalfSet, BitPositions> t{};
    for (std::size_t i = 0; i < BitPositions; ++i) t[i] = HalfSet{1} << (i % HalfBits);
    return t;
}();

// The face neighbours of every cell of an X x Y x Z box (cell x + X*y + X*Y*z) inside the
// box, on a board of any width; the entries past the last cell are empty.
template <typename Board = CellSet>
constexpr BoardTable<Board> face_neighbours(int bx, int by, int bz) {
    BoardTable<Board> t{};
    const auto bit = [&](int x, int y, int z) {
        return BoardTraits<Board>::single(x + bx * y + bx * by * z);
    };
    for (int z = 0; z < bz; ++z)
        for (int y = 0; y < by; ++y)
            for (int x = 0; x < bx; ++x) {
                Board n{};
                if (x + 1 < bx) n = n | bit(x + 1, y, z);
                if (x > 0) n = n | bit(x - 1, y, z);
                if (y > 0) n = n | bit(x, y - 1, z);
                if (y + 1 < by) n = n | bit(x, y + 1, z);
                if (z > 0) n = n | bit(x, y, z - 1);
                if (z + 1 < bz) n = n | bit(x, y, z + 1);
                t[static_cast<std::size_t>(x + bx * y + bx * by * z)] = n;
            }
    return t;
}

// Neighbours[k]: the face neighbours of cell k inside the box; entries 60..63 empty.
inline constexpr CellTable Neighbours = face_neighbours(BoxX, BoxY, BoxZ);

// CellAndNeighbours[k]: cell k together with its face neighbours; entries 60..63 empty.
inline constexpr CellTable CellAndNeighbours = [] {
    CellTable t{};
    for (std::size_t k = 0; k < CellCount; ++k) t[k] = Neighbours[k] | SingleBit64[k];
    return t;
}();

} // namespace cubepack
