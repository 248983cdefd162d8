// Placement generation and the box rotation symmetry filter.
#include "pieces/placements.h"

#include "board/bit_tables.h"
#include "errors/fatal_error.h"

namespace cubepack {
namespace {

// Turns each orientation of a piece into a cell set at every offset where it fits the box, and
// tells which placement stands for those that the box's half turns map onto each other.
// generate_placements builds an orientation's set once at the origin and shifts it through the
// offsets into a zeroed buffer. is_class_representative scans a list of that form up to its first
// empty entry, so one must follow the last placement.
CellSet base_placement(const ShapeRecord& r) {
    CellSet base{};
    for (int z = 0; z < r.z_extent; ++z)
        for (int y = 0; y < r.y_extent; ++y)
            for (int x = 0; x < r.x_extent; ++x)
                if ((r.shape_bits >> local_bit(x, y, z) & 1) != 0) base = base | cell_bit(x, y, z);
    return base;
}

// Applies a map of cell coordinates to every cell of a set.
template <typename Map>
CellSet map_cells(CellSet s, Map map) {
    CellSet out{};
    for (int z = 0; z < BoxZ; ++z)
        for (int y = 0; y < BoxY; ++y)
            for (int x = 0; x < BoxX; ++x)
                if (!(s & cell_bit(x, y, z)).empty()) {
                    const auto [x2, y2, z2] = map(x, y, z);
                    out = out | cell_bit(x2, y2, z2);
                }
    return out;
}

struct PlacementWriter {
    PlacementBuffer& buffer;
    std::size_t next = 0;

    void put(CellSet base, int dx, int dy, int dz) {
        // The limit is one below the capacity, so the last entry stays zero and ends the list.
        check_capacity(next, PlacementCapacity - 1, "the placement list");
        // One shift moves all cubes together; the offset must keep the shape inside the box, or
        // cubes would run over into another row or layer.
        buffer[next++] = CellSet::from_bits(base.bits() << cell_index(dx, dy, dz));
    }
};

} // namespace

void generate_placements(const OrientationList& orientations, PlacementBuffer& buffer) {
    buffer.fill(CellSet{});
    PlacementWriter out{buffer};
    for (int i = 0; i < orientations.count; ++i) {
        const ShapeRecord& r = orientations.records[static_cast<std::size_t>(i)];
        // Offset (0, 0, 0) is written below without a bounds test, so an orientation too long for
        // the box has to be dropped here.
        if (r.x_extent > BoxX || r.y_extent > BoxY || r.z_extent > BoxZ) continue;
        const CellSet base = base_placement(r);
        const int max_dx = BoxX - r.x_extent;
        const int max_dy = BoxY - r.y_extent;
        const int max_dz = BoxZ - r.z_extent;
        out.put(base, 0, 0, 0);
        // The three loop nests and the put above share no offset: with every maximum 1 they give 1
        // + 4 + 2 + 1 = 8 placements.
        for (int dx = 1; dx <= max_dx; ++dx)
            for (int dy = 0; dy <= max_dy; ++dy)
                for (int dz = 0; dz <= max_dz; ++dz) out.put(base, dx, dy, dz);
        for (int dy = 1; dy <= max_dy; ++dy)
            for (int dz = 0; dz <= max_dz; ++dz) out.put(base, 0, dy, dz);
        for (int dz = 1; dz <= max_dz; ++dz) out.put(base, 0, 0, dz);
    }
}

CellSet half_turn_about_z(CellSet s) {
    return map_cells(s, [](int x, int y, int z) {
        return std::array{BoxX - 1 - x, BoxY - 1 - y, z};
    });
}

CellSet half_turn_about_y(CellSet s) {
    return map_cells(s, [](int x, int y, int z) {
        return std::array{BoxX - 1 - x, y, BoxZ - 1 - z};
    });
}

CellSet half_turn_about_x(CellSet s) {
    return map_cells(s, [](int x, int y, int z) {
        return std::array{x, BoxY - 1 - y, BoxZ - 1 - z};
    });
}

bool comes_before(CellSet a, CellSet b) {
    // Keeps only the lowest set bit: 6 gives 2 and 9 gives 1, so 9 comes before 6.
    const std::uint64_t la = a.bits() & (~a.bits() + 1);
    const std::uint64_t lb = b.bits() & (~b.bits() + 1);
    return la < lb || (la == lb && a.bits() < b.bits());
}

bool is_class_representative(CellSet p, const CellSet* list) {
    if (list[0].empty()) return true;
    for (CellSet (*rotate)(CellSet) : {half_turn_about_z, half_turn_about_y, half_turn_about_x}) {
        const CellSet image = rotate(p);
        const CellSet* e = list;
        while (!e->empty() && !(*e == image)) ++e;
        // A placement that a turn leaves unchanged is its own image, and comes_before is false for
        // equal sets, so it is not rejected.
        if (!e->empty() && comes_before(p, image)) return false;
    }
    return true;
}

} // namespace cubepack
