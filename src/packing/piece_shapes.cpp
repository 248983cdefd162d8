// Turns the catalogue shapes by the 24 cube rotations, independently of the search's tables.
#include "packing/piece_shapes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>

#include "board/pieces.h"

namespace cubepack::packing {
namespace {

// Works out the masks a piece can show by turning its cubes as points. A catalogue mask is spread
// into points, these are turned by each cube rotation, and anchored_shape moves the result back to
// the origin and makes it a mask again. The rotations are kept sorted, which the search for mirror
// images needs. piece_shapes builds the table for all pieces on its first call.
constexpr int Grid = LocalGrid;

std::vector<Point> points_of(ShapeMask mask) {
    std::vector<Point> points;
    // Undoes bit = x + 4y + 16z: bit 27 gives x = 3, y = 2, z = 1.
    for (int b = 0; b < Grid * Grid * Grid; ++b)
        if ((mask >> b & 1U) != 0) points.push_back({b % Grid, b / Grid % Grid, b / (Grid * Grid)});
    return points;
}

Extents extents_of(std::span<const Point> points) {
    // Measured from 0, so the points must already be anchored there.
    Extents e{0, 0, 0};
    for (const Point& p : points)
        for (std::size_t a = 0; a < 3; ++a) e[a] = std::max(e[a], p[a] + 1);
    return e;
}

// The distinct masks of every rotation of an anchored shape.
std::vector<ShapeMask> all_rotations(std::span<const Point> points) {
    const Extents e = extents_of(points);
    std::vector<ShapeMask> masks;
    std::vector<Point> turned(points.size());
    for (const Rotation& r : CubeRotations) {
        for (std::size_t i = 0; i < points.size(); ++i) turned[i] = rotate_point(r, points[i], e);
        // Turning only swaps the extents between axes, so a shape from the 4 x 4 x 4 grid fits it
        // again and the mask is there to dereference.
        masks.push_back(*anchored_shape(turned));
    }
    // A symmetric piece gives the same mask for several rotations; unique drops only neighbours,
    // so the sort must come first.
    std::sort(masks.begin(), masks.end());
    masks.erase(std::unique(masks.begin(), masks.end()), masks.end());
    return masks;
}

PieceShapes shapes_of(int piece) {
    const ShapeMask catalogue = Catalogue[static_cast<std::size_t>(piece)].shape_bits;
    std::vector<Point> points = points_of(catalogue);
    PieceShapes shapes;
    shapes.cubes = std::popcount(catalogue);
    shapes.rotations = all_rotations(points);

    // The mirror image in the plane x = constant; its rotations give every other reflection.
    const int width = extents_of(points)[0];
    // With width 3, x = 0 goes to 2 and 2 to 0, so the points stay anchored.
    for (Point& p : points) p[0] = width - 1 - p[0];
    for (ShapeMask m : all_rotations(points))
        if (!std::binary_search(shapes.rotations.begin(), shapes.rotations.end(), m))
            shapes.mirror_images.push_back(m);
    return shapes;
}

} // namespace

const PieceShapes& piece_shapes(int piece) {
    static const std::array<PieceShapes, PieceCount> all = [] {
        std::array<PieceShapes, PieceCount> a;
        for (int k = 0; k < PieceCount; ++k) a[static_cast<std::size_t>(k)] = shapes_of(k);
        return a;
    }();
    return all[static_cast<std::size_t>(piece)];
}

std::optional<ShapeMask> anchored_shape(std::span<const Point> points) {
    constexpr int Far = std::numeric_limits<int>::max();
    Point low{Far, Far, Far};
    Point high{-Far, -Far, -Far};
    for (const Point& p : points)
        for (std::size_t a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    ShapeMask mask = 0;
    // A span of 4 or more would carry x into the bits of y, or z past the mask.
    for (std::size_t a = 0; a < 3; ++a)
        if (high[a] - low[a] >= Grid) return std::nullopt;
    for (const Point& p : points)
        mask |= ShapeMask{1} << ((p[0] - low[0]) + Grid * (p[1] - low[1]) +
                                 Grid * Grid * (p[2] - low[2]));
    return mask;
}

} // namespace cubepack::packing
