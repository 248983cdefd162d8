// The shapes a piece may take in a packing: its rotations, and its mirror images for messages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "packing/cube_rotations.h"

namespace cubepack::packing {

// A shape as a mask over the 4 x 4 x 4 grid of the piece catalogue (bit x + 4y + 16z),
// moved so that its smallest x, y and z are all 0: two sets of cubes are the same shape in
// the same orientation exactly when their anchored masks are equal.
using ShapeMask = std::uint64_t;

struct PieceShapes {
    int cubes = 0;
    std::vector<ShapeMask> rotations;     // every distinct rotation of the piece
    std::vector<ShapeMask> mirror_images; // every rotation of its mirror image that is not one
};

// The shapes of catalogue piece 0..11, worked out once from the catalogue by CubeRotations.
const PieceShapes& piece_shapes(int piece);

// The anchored mask of a set of points, or nothing when they span more than 4 along some
// axis (no piece does).
std::optional<ShapeMask> anchored_shape(std::span<const Point> points);

} // namespace cubepack::packing
