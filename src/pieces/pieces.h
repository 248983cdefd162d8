// The twelve pieces and the generation of every orientation of one piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace cubepack {

// One shape in one orientation, anchored at the origin of a 4 x 4 x 4 local grid:
// bit x + 4*y + 16*z of shape_bits is the cube (x, y, z). The extents are the largest
// coordinate along each axis plus one.
struct ShapeRecord {
    std::int8_t x_extent = 0;
    std::int8_t y_extent = 0;
    std::int8_t z_extent = 0;
    std::uint64_t shape_bits = 0;

    friend constexpr bool operator==(const ShapeRecord&, const ShapeRecord&) = default;
};

inline constexpr int LocalGrid = 4;
constexpr int local_bit(int x, int y, int z) {
    return x + LocalGrid * y + LocalGrid * LocalGrid * z;
}

inline constexpr int PieceCount = 12;
inline constexpr int SymmetryPiece = 6; // its placements are reduced to one per box rotation class

constexpr std::uint64_t shape_words(std::uint32_t low, std::uint32_t high) {
    return (std::uint64_t{high} << 32) | low;
}

inline constexpr std::array<ShapeRecord, PieceCount> Catalogue{{
    {3, 1, 2, shape_words(0x50007, 0)},
    {1, 3, 3, shape_words(0x1110001, 0x100)},
    {1, 4, 2, shape_words(0x11110001, 0)},
    {1, 4, 2, shape_words(0x1001111, 0)},
    {2, 2, 2, shape_words(0x10033, 0)},
    {1, 3, 3, shape_words(0x1110100, 0x100)},
    {1, 3, 2, shape_words(0x1110011, 0)},
    {1, 3, 3, shape_words(0x110110, 0x1)},
    {2, 2, 2, shape_words(0x10031, 0)},
    {1, 3, 3, shape_words(0x110110, 0x10)},
    {1, 3, 3, shape_words(0x1110010, 0x10)},
    {1, 4, 2, shape_words(0x1011111, 0)},
}};

inline constexpr std::size_t OrientationCapacity = 64;

// Scratch list of the orientations of one piece.
struct OrientationList {
    std::array<ShapeRecord, OrientationCapacity> records{};
    int count = 0;
};

// Quarter turns, each re-anchored at the origin.
ShapeRecord turn_about_z(const ShapeRecord& r);
ShapeRecord turn_about_x(const ShapeRecord& r);
ShapeRecord turn_about_y(const ShapeRecord& r);

// Contract: on entry record 0 holds a catalogue shape, the rest are zero and count is 1.
// On return records 0..count-1 are the distinct rotations of that shape (never a mirror
// image), in a fixed order that starts with the catalogue record; the rest are zero.
void generate_orientations(OrientationList& list);

// A fresh list holding just piece k's catalogue record, ready for generate_orientations.
OrientationList orientation_list_of(int piece);

} // namespace cubepack
