// Quarter turns and orientation generation for the piece catalogue.
#include "pieces/pieces.h"

#include "errors/fatal_error.h"

namespace cubepack {
namespace {

// Rebuilds a shape cube by cube; map(x, y, z, extents) gives the cube's new coordinates.
template <typename Map>
ShapeRecord turn(const ShapeRecord& r, std::int8_t nx, std::int8_t ny, std::int8_t nz, Map map) {
    ShapeRecord out{nx, ny, nz, 0};
    for (int z = 0; z < r.z_extent; ++z)
        for (int y = 0; y < r.y_extent; ++y)
            for (int x = 0; x < r.x_extent; ++x) {
                if ((r.shape_bits >> local_bit(x, y, z) & 1) == 0) continue;
                const auto [x2, y2, z2] = map(x, y, z);
                out.shape_bits |= std::uint64_t{1} << local_bit(x2, y2, z2);
            }
    return out;
}

void append(OrientationList& list, const ShapeRecord& r) {
    check_capacity(static_cast<std::size_t>(list.count), OrientationCapacity,
                   "the orientation list");
    list.records[static_cast<std::size_t>(list.count++)] = r;
}

// Removes every record whose shape repeats an earlier one, keeping the order of the rest.
void remove_duplicates(OrientationList& list) {
    int kept = 0;
    for (int i = 0; i < list.count; ++i) {
        const ShapeRecord& r = list.records[static_cast<std::size_t>(i)];
        bool seen = false;
        for (int j = 0; j < kept && !seen; ++j)
            seen = list.records[static_cast<std::size_t>(j)].shape_bits == r.shape_bits;
        if (!seen) list.records[static_cast<std::size_t>(kept++)] = r;
    }
    for (int i = kept; i < list.count; ++i)
        list.records[static_cast<std::size_t>(i)] = ShapeRecord{};
    list.count = kept;
}

// Stages 2 and 3: up to three turns of every record present at the start, each run of
// turns stopping early when it comes back to its starting record.
void turn_each_record(OrientationList& list, ShapeRecord (*quarter_turn)(const ShapeRecord&)) {
    const int present = list.count;
    for (int j = 0; j < present; ++j) {
        const ShapeRecord r = list.records[static_cast<std::size_t>(j)];
        const ShapeRecord t1 = quarter_turn(r);
        if (t1.shape_bits == r.shape_bits) continue;
        append(list, t1);
        const ShapeRecord t2 = quarter_turn(t1);
        if (t2.shape_bits == r.shape_bits) continue;
        append(list, t2);
        append(list, quarter_turn(t2));
    }
    remove_duplicates(list);
}

} // namespace

ShapeRecord turn_about_z(const ShapeRecord& r) {
    const int X = r.x_extent;
    return turn(r, r.y_extent, r.x_extent, r.z_extent, [X](int x, int y, int z) {
        return std::array{y, X - 1 - x, z};
    });
}

ShapeRecord turn_about_x(const ShapeRecord& r) {
    const int Z = r.z_extent;
    return turn(r, r.x_extent, r.z_extent, r.y_extent, [Z](int x, int y, int z) {
        return std::array{x, Z - 1 - z, y};
    });
}

ShapeRecord turn_about_y(const ShapeRecord& r) {
    const int X = r.x_extent;
    return turn(r, r.z_extent, r.y_extent, r.x_extent, [X](int x, int y, int z) {
        return std::array{z, y, X - 1 - x};
    });
}

void generate_orientations(OrientationList& list) {
    // Stage 1: turns about z, stopping as soon as one returns to the catalogue record.
    const ShapeRecord r0 = list.records[0];
    const ShapeRecord r1 = turn_about_z(r0);
    if (r1.shape_bits != r0.shape_bits) {
        append(list, r1);
        const ShapeRecord r2 = turn_about_z(r1);
        if (r2.shape_bits != r0.shape_bits) {
            append(list, r2);
            append(list, turn_about_z(r2));
        }
    }
    // Stages 2 and 3: turns about x, then about y, of everything found so far.
    turn_each_record(list, turn_about_x);
    turn_each_record(list, turn_about_y);
}

OrientationList orientation_list_of(int piece) {
    OrientationList list;
    list.records[0] = Catalogue[static_cast<std::size_t>(piece)];
    list.count = 1;
    return list;
}

} // namespace cubepack
