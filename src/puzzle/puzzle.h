// A polycube puzzle as read from a file: its target cells in a box, its piece types and copies.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "board/wide_set.h"

namespace cubepack::puzzle {

// The limits of a puzzle file, each checked by the reader. The engine keeps a board in at
// most eight 64-bit words, so a box holds at most 512 cells. Where its graph of the pieces
// left would be too large, the engine counts them instead, in one word of types: 64 types.
// The copies of a type are counted in 16 bits; 256 pieces in all keep every table small.
inline constexpr int MaxCells = MaxBoardCells;
inline constexpr int MaxPieceTypes = 64;
inline constexpr int MaxPieces = 256; // all copies of all types together

// A set of cells of one box: bit c is cell c, in as many words as the largest box needs.
using CellMask = BoardMask;

// One unit cube of a piece, or one cell of a box, by its coordinates.
struct Cube {
    int x = 0;
    int y = 0;
    int z = 0;

    friend constexpr bool operator==(const Cube&, const Cube&) = default;
    // z, then y, then x: the order of the box's cell numbers, so sorted cubes read like cells.
    friend constexpr auto operator<=>(const Cube& a, const Cube& b) {
        return std::tie(a.z, a.y, a.x) <=> std::tie(b.z, b.y, b.x);
    }
};

// The sides of a box, in cells. Cell (x, y, z) is number x + X*y + X*Y*z.
struct BoxSize {
    int x = 0;
    int y = 0;
    int z = 0;

    [[nodiscard]] constexpr int cells() const { return x * y * z; }
    [[nodiscard]] constexpr int cell(Cube c) const { return c.x + x * c.y + x * y * c.z; }
    [[nodiscard]] constexpr Cube cube(int cell) const {
        return {cell % x, cell / x % y, cell / (x * y)};
    }
    [[nodiscard]] constexpr bool holds(Cube c) const {
        return c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < x && c.y < y && c.z < z;
    }
    friend constexpr bool operator==(const BoxSize&, const BoxSize&) = default;
};

// Every cell of a box of the given number of cells.
constexpr CellMask all_cells(int cells) {
    return CellMask::first(cells);
}

// One kind of piece. Its copies are identical: packings that differ only by swapping two of
// them are one packing.
struct PieceType {
    char name = '?';
    int copies = 1;
    // Moved so that the smallest x, y and z are 0, and sorted; turned as the file drew it.
    std::vector<Cube> cubes;

    [[nodiscard]] int size() const { return static_cast<int>(cubes.size()); }
};

// How the file lets pieces be placed and which packings count as one: its rule lines.
struct MirrorRules {
    bool mirror_packings = false; // a packing and its mirror image count once
    bool mirror_pieces = false;   // a piece may also be placed as its mirror image
    bool one_sided = false;       // flat pieces turn in the plane of the box, never over

    [[nodiscard]] bool any() const { return mirror_packings || mirror_pieces || one_sided; }
    friend bool operator==(const MirrorRules&, const MirrorRules&) = default;
};

struct Puzzle {
    BoxSize box;
    CellMask target = 0;           // the cells to fill; all of the box unless the file drew a shape
    std::vector<PieceType> pieces; // in the order of the file
    // The file's choices, by index into pieces; empty for the automatic choice.
    std::optional<int> pivot;
    std::optional<int> symmetry;
    MirrorRules rules;

    [[nodiscard]] bool fills_box() const { return target == all_cells(box.cells()); }
    [[nodiscard]] int piece_count() const {
        int n = 0;
        for (const PieceType& p : pieces) n += p.copies;
        return n;
    }
};

} // namespace cubepack::puzzle
