// The 24 rotations of a cube as maps of grid points, and the rotations that map a box onto itself.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace cubepack::packing {

// A point of a grid and the size of a grid, both as (x, y, z).
using Point = std::array<int, 3>;
using Extents = std::array<int, 3>;

// A proper rotation, written as a signed permutation of the axes: coordinate i of the image
// is coordinate axis[i] of the source, counted from the far side when reversed[i] is set.
// Counting from the far side (extent - 1 - c) instead of negating keeps every image inside
// the rotated grid, so a turned shape needs no re-anchoring.
struct Rotation {
    std::array<int, 3> axis{0, 1, 2};
    std::array<bool, 3> reversed{false, false, false};

    friend constexpr bool operator==(const Rotation&, const Rotation&) = default;
};

inline constexpr std::size_t CubeRotationCount = 24;

// Every signed permutation matrix of determinant +1: the 48 of them are the symmetries of
// the cube, and the sign of the determinant is what separates a turn from a mirror image.
inline constexpr std::array<Rotation, CubeRotationCount> CubeRotations = [] {
    constexpr std::array<std::array<int, 3>, 6> permutations{
        {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}}};
    std::array<Rotation, CubeRotationCount> out{};
    std::size_t n = 0;
    for (std::size_t p = 0; p < permutations.size(); ++p) {
        const bool odd_permutation = p >= 3;
        for (int signs = 0; signs < 8; ++signs) {
            const std::array<bool, 3> reversed{(signs & 1) != 0, (signs & 2) != 0,
                                               (signs & 4) != 0};
            const int flips = int{reversed[0]} + int{reversed[1]} + int{reversed[2]};
            if ((flips % 2 == 1) != odd_permutation) continue; // determinant -1
            out[n++] = Rotation{permutations[p], reversed};
        }
    }
    return out;
}();

constexpr Extents rotated_extents(const Rotation& r, const Extents& e) {
    return {e[static_cast<std::size_t>(r.axis[0])], e[static_cast<std::size_t>(r.axis[1])],
            e[static_cast<std::size_t>(r.axis[2])]};
}

// The image of a point of a grid of the given extents, in the grid rotated_extents(r, e).
constexpr Point rotate_point(const Rotation& r, const Point& p, const Extents& e) {
    Point out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto from = static_cast<std::size_t>(r.axis[i]);
        out[i] = r.reversed[i] ? e[from] - 1 - p[from] : p[from];
    }
    return out;
}

// The rotations that map a box of these extents onto itself, the identity first. A box with
// three different sides keeps the identity and three half turns; a later box with equal
// sides gets its quarter turns here too, and everything built on this list follows.
std::vector<Rotation> rotations_of_box(const Extents& box);

} // namespace cubepack::packing
