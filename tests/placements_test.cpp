// generate_placements, the box rotations, the representative order and
// is_class_representative, and the stop on a placement list that would overflow.
#include <gtest/gtest.h>

#include "test_support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include <sys/wait.h>

#include "board/cell_set.h"
#include "pieces/pieces.h"
#include "pieces/placements.h"

namespace cubepack {
namespace {

// Placement counts indexed by piece number. They sum to 3132, which CountsPerPiece checks as well,
// and TerminatorFollowsAndTheRestIsCleared uses each one as the index where the terminator must
// stand.
constexpr std::array<int, 12> ExpectedPlacements{252, 160, 224, 224, 576, 160,
                                                 504, 160, 288, 320, 40,  224};
// Cubes per piece, indexed like the table above. Ten fives, a four and a six add up to 60, the
// number of cells in the 3x4x5 box.
constexpr std::array<int, 12> ExpectedCubes{5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 6};

struct Coord {
    int x, y, z;
};
// Splits a cell number into coordinates, with x running fastest, then y, then z. Cell 18 gives x =
// 0, y = 6 % 4 = 2, z = 1. Only cells 0 to 59 lie in the box; 60 and above would come out with z =
// 5.
Coord coord_of(int k) {
    return {k % 3, (k / 3) % 4, k / 12};
}
// Inverse of coord_of for coordinates inside the box: (0, 2, 1) gives 0 + 6 + 12 = 18. There is no
// range check, so x = 3 would silently land on the next row; callers must keep x < 3, y < 4 and z
// < 5.
int cell_of(int x, int y, int z) {
    return x + 3 * y + 12 * z;
} // written out, not cell_index

// The operand is widened to 64 bits before the shift, because cells above 31 would not fit in an
// int. i must be 0 to 63, as a larger shift is undefined.
std::uint64_t bit(int i) {
    return std::uint64_t{1} << i;
}

// Returns the cells in ascending order. All 64 bits are scanned, not just the 60 box cells, so a
// stray high bit shows up as a cell instead of vanishing.
std::vector<int> cells_of(CellSet s) {
    std::vector<int> c;
    for (int k = 0; k < 64; ++k)
        if ((s.bits() >> k & 1) != 0) c.push_back(k);
    return c;
}

// Two steps in a fixed order: orientation_list_of supplies the list for the piece, then
// generate_orientations fills it in place. Tests must go through both before calling
// generate_placements.
OrientationList orientations_of(int piece) {
    OrientationList list = orientation_list_of(piece);
    generate_orientations(list);
    return list;
}

// A heap buffer: PlacementBuffer is 16 KB, too big to keep many of on the stack.
std::unique_ptr<PlacementBuffer> new_buffer() {
    auto b = std::make_unique<PlacementBuffer>();
    // Garbage, so that the tests see whether generate_placements clears the buffer.
    b->fill(CellSet{0xDEADBEEFu, 0x0BADF00Du});
    return b;
}

std::vector<CellSet> list_of(const PlacementBuffer& b) {
    std::vector<CellSet> out;
    for (const CellSet& s : b) {
        // The first empty set ends the list. With the garbage from new_buffer, a missing
        // terminator would let stale non-empty entries through and spoil the counts and
        // comparisons.
        if (s.empty()) break;
        out.push_back(s);
    }
    return out;
}

// Each call uses a fresh garbage-filled buffer and returns a copy of the list without its
// terminator. Tests of is_class_representative keep the buffer itself instead, since that function
// finds the end of the list by its zero entry.
std::vector<CellSet> placements_of(const OrientationList& l) {
    auto b = new_buffer();
    generate_placements(l, *b);
    return list_of(*b);
}

std::vector<CellSet> placements_of(int piece) {
    return placements_of(orientations_of(piece));
}

// Wraps one record as a whole list, so that the placements of one orientation can be counted apart
// from those of the others.
OrientationList single(const ShapeRecord& r) {
    OrientationList l;
    l.records[0] = r;
    l.count = 1;
    return l;
}

// A solid block of cubes with the given extents, as a ShapeRecord.
ShapeRecord block(int X, int Y, int Z) {
    // Shape bits use a 4x4x4 local grid, x + 4y + 16z, not the box numbering x + 3y + 12z. Extents
    // must therefore stay at 4 or below. block(3, 1, 1) sets bits 0, 1 and 2, so its shape is 7.
    std::uint64_t bits = 0;
    for (int z = 0; z < Z; ++z)
        for (int y = 0; y < Y; ++y)
            for (int x = 0; x < X; ++x) bits |= bit(x + 4 * y + 16 * z);
    return {static_cast<std::int8_t>(X), static_cast<std::int8_t>(Y), static_cast<std::int8_t>(Z),
            bits};
}

// The shape of a placement moved back to the origin, as local shape bits (x + 4y + 16z).
std::uint64_t local_shape(CellSet s) {
    // Starting value above every coordinate that coord_of can return, so the first cell always
    // replaces it.
    int mx = 9, my = 9, mz = 9;
    for (int k : cells_of(s)) {
        const Coord c = coord_of(k);
        mx = std::min(mx, c.x);
        my = std::min(my, c.y);
        mz = std::min(mz, c.z);
    }
    // Subtracting the minima makes the result independent of where the placement lies. Cells {1,
    // 4, 13, 16, 19} have minima (1, 0, 0) and give local bits 0, 4, 16, 20 and 24. The set may
    // span at most four cells along each axis, or bits would collide or be shifted out of range.
    std::uint64_t v = 0;
    for (int k : cells_of(s)) {
        const Coord c = coord_of(k);
        v |= bit((c.x - mx) + 4 * (c.y - my) + 16 * (c.z - mz));
    }
    return v;
}

// Flood fill from the lowest cell over face neighbours, which are cells whose coordinates differ
// by one step in total. The set is one piece when the fill reaches all of it. It must not be
// empty, because front() is called without a check.
bool connected(CellSet s) {
    const std::vector<int> cells = cells_of(s);
    std::set<int> reached{cells.front()};
    std::vector<int> todo{cells.front()};
    while (!todo.empty()) {
        const Coord a = coord_of(todo.back());
        todo.pop_back();
        for (int k : cells) {
            const Coord b = coord_of(k);
            // The distance test comes first, so insert runs only for real neighbours. Its second
            // result is true only for a cell not seen before, which queues each cell once and ends
            // the loop.
            if (std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z) == 1 &&
                reached.insert(k).second)
                todo.push_back(k);
        }
    }
    return reached.size() == cells.size();
}

// Box rotations from their coordinate definitions.
CellSet rotate_by_coords(CellSet s, int axis) {
    // The axis is 0 for x, 1 for y and 2 for z. A half turn keeps the coordinate along its axis
    // and mirrors the other two within 0..2, 0..3 or 0..4. Cell 0 goes to 11 about z, to 50 about
    // y and to 57 about x.
    std::uint64_t v = 0;
    for (int k : cells_of(s)) {
        const Coord c = coord_of(k);
        if (axis == 2) v |= bit(cell_of(2 - c.x, 3 - c.y, c.z));
        if (axis == 1) v |= bit(cell_of(2 - c.x, c.y, 4 - c.z));
        if (axis == 0) v |= bit(cell_of(c.x, 3 - c.y, 4 - c.z));
    }
    return CellSet::from_bits(v);
}

using test::SplitMix;

// Representative order, written directly in terms of lowest cells.
bool before(CellSet a, CellSet b) {
    // The lowest cell decides first and the full 64-bit value only breaks ties. Equal sets compare
    // false both ways, which std::max_element needs from its ordering.
    const int la = lowest_cell(a);
    const int lb = lowest_cell(b);
    return la < lb || (la == lb && a.bits() < b.bits());
}

// ---------------------------------------------------------------------------------------
// generate_placements

TEST(GeneratePlacements, CountsPerPiece) {
    int total = 0;
    for (int p = 0; p < 12; ++p) {
        const int n = static_cast<int>(placements_of(p).size());
        EXPECT_EQ(n, ExpectedPlacements[static_cast<std::size_t>(p)]) << "piece " << p;
        total += n;
    }
    EXPECT_EQ(total, 3132);
}

TEST(GeneratePlacements, PieceTenSplitByOrientation) {
    const OrientationList l = orientations_of(10);
    ASSERT_EQ(l.count, 3);
    // These follow from the bounding boxes of a flat 3x3 shape: 1x3x3 fits 3*2*3 = 18 times, 3x1x3
    // fits 1*4*3 = 12 times and 3x3x1 fits 1*2*5 = 10 times, 40 in all.
    const std::array<int, 3> expected{18, 12, 10};
    std::vector<CellSet> concatenated;
    for (int i = 0; i < 3; ++i) {
        const std::vector<CellSet> one =
            placements_of(single(l.records[static_cast<std::size_t>(i)]));
        EXPECT_EQ(static_cast<int>(one.size()), expected[static_cast<std::size_t>(i)])
            << "orientation " << i;
        concatenated.insert(concatenated.end(), one.begin(), one.end());
    }
    // The whole list is the per-orientation lists in orientation order.
    EXPECT_EQ(placements_of(l), concatenated);
}

TEST(GeneratePlacements, CountPerOrientationFollowsTheExtents) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        for (int i = 0; i < l.count; ++i) {
            const ShapeRecord& r = l.records[static_cast<std::size_t>(i)];
            // A shape of extent X has 3 - X + 1 positions along x, and likewise against 4 and 5
            // for y and z. Extents 1, 3, 2 give 3*2*4 = 24. The product counts bounding-box
            // positions, so it holds whatever cubes the shape has inside.
            const int expected =
                r.x_extent > 3 ? 0 : (4 - r.x_extent) * (5 - r.y_extent) * (6 - r.z_extent);
            EXPECT_EQ(static_cast<int>(placements_of(single(r)).size()), expected) << p << "/" << i;
        }
    }
}

TEST(GeneratePlacements, XExtentFourContributesNothing) {
    for (int p : {2, 3, 11}) {
        const OrientationList l = orientations_of(p);
        int seen = 0;
        for (int i = 0; i < l.count; ++i) {
            const ShapeRecord& r = l.records[static_cast<std::size_t>(i)];
            if (r.x_extent != 4) continue;
            ++seen;
            // The buffer starts full of non-empty garbage, so an empty first entry proves that the
            // terminator was written even though nothing was placed.
            auto b = new_buffer();
            generate_placements(single(r), *b);
            EXPECT_TRUE((*b)[0].empty()) << p << "/" << i;
        }
        // Guards against a vacuous pass: if no orientation had x extent 4, the loop would check
        // nothing.
        EXPECT_EQ(seen, 8) << "piece " << p;
    }
}

TEST(GeneratePlacements, FirstPlacementsOfPieceSix) {
    const std::vector<CellSet> l = placements_of(6);
    ASSERT_GE(l.size(), 6u);
    // This orientation has extents 1, 3, 2. After the origin placement the x offset becomes 1, and
    // z runs through its four values (12 cells per step) before y moves on. Hence l[5] starts at
    // cell 4 = 1 + 3.
    EXPECT_TRUE(l[0] == cell_set_of({0, 3, 12, 15, 18}));
    EXPECT_TRUE(l[1] == cell_set_of({1, 4, 13, 16, 19}));
    EXPECT_TRUE(l[2] == cell_set_of({13, 16, 25, 28, 31}));
    EXPECT_TRUE(l[3] == cell_set_of({25, 28, 37, 40, 43}));
    EXPECT_TRUE(l[4] == cell_set_of({37, 40, 49, 52, 55}));
    EXPECT_TRUE(l[5] == cell_set_of({4, 7, 16, 19, 22}));
}

TEST(GeneratePlacements, FirstPlacementsOfPieceZero) {
    const std::vector<CellSet> l = placements_of(0);
    ASSERT_GE(l.size(), 6u);
    // Here the x extent is 3, so no x offset is possible and the list goes straight from the
    // origin to y offset 1. z again takes four values, and l[5] is the first entry with y offset
    // 2, starting at cell 6.
    EXPECT_TRUE(l[0] == cell_set_of({0, 1, 2, 12, 14}));
    EXPECT_TRUE(l[1] == cell_set_of({3, 4, 5, 15, 17}));
    EXPECT_TRUE(l[2] == cell_set_of({15, 16, 17, 27, 29}));
    EXPECT_TRUE(l[3] == cell_set_of({27, 28, 29, 39, 41}));
    EXPECT_TRUE(l[4] == cell_set_of({39, 40, 41, 51, 53}));
    EXPECT_TRUE(l[5] == cell_set_of({6, 7, 8, 18, 20}));
}

TEST(GeneratePlacements, WholeOrderAgreesWithCellByCellMoves) {
    // Every piece's full list, rebuilt by moving each cube by coordinates in the fixed
    // offset order.
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        std::vector<CellSet> expected;
        for (int i = 0; i < l.count; ++i) {
            const ShapeRecord& r = l.records[static_cast<std::size_t>(i)];
            const int X = r.x_extent, Y = r.y_extent, Z = r.z_extent;
            if (X > 3 || Y > 4 || Z > 5) continue;
            // The offsets come in four groups: the origin, all those with dx >= 1, then dx = 0
            // with dy >= 1, and last dz alone. No offset occurs twice. For extents 1, 3, 2 that is
            // 1 + 16 + 4 + 3 = 24, the same as the extent formula.
            std::vector<std::array<int, 3>> offsets{{0, 0, 0}};
            for (int dx = 1; dx <= 3 - X; ++dx)
                for (int dy = 0; dy <= 4 - Y; ++dy)
                    for (int dz = 0; dz <= 5 - Z; ++dz) offsets.push_back({dx, dy, dz});
            for (int dy = 1; dy <= 4 - Y; ++dy)
                for (int dz = 0; dz <= 5 - Z; ++dz) offsets.push_back({0, dy, dz});
            for (int dz = 1; dz <= 5 - Z; ++dz) offsets.push_back({0, 0, dz});
            for (const auto& d : offsets) {
                std::uint64_t v = 0;
                // Takes each cube out of the 4x4x4 local grid and renumbers it in the 3x4x5 box.
                // Shape bits cannot serve as cell bits directly, because the row and layer strides
                // differ.
                for (int b = 0; b < 64; ++b)
                    if ((r.shape_bits >> b & 1) != 0)
                        v |= bit(cell_of(b % 4 + d[0], (b / 4) % 4 + d[1], b / 16 + d[2]));
                expected.push_back(CellSet::from_bits(v));
            }
        }
        // Compares vectors, so order and duplicates count, unlike the set comparison in
        // ListsEveryFitOfEveryOrientation.
        EXPECT_EQ(placements_of(l), expected) << "piece " << p;
    }
}

TEST(GeneratePlacements, EveryPlacementIsAValidDistinctCopyOfAnOrientation) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        std::set<std::uint64_t> shapes;
        for (int i = 0; i < l.count; ++i)
            shapes.insert(l.records[static_cast<std::size_t>(i)].shape_bits);
        const std::vector<CellSet> list = placements_of(l);
        std::set<std::uint64_t> distinct;
        for (const CellSet& s : list) {
            EXPECT_EQ(s.bits() >> 60, 0u) << "piece " << p << ": no bit at or above 60";
            EXPECT_EQ(__builtin_popcountll(s.bits()), ExpectedCubes[static_cast<std::size_t>(p)])
                << "piece " << p;
            // local_shape undoes the offset, so a cube that wrapped into the next row or layer
            // would give a shape found in no orientation, even where the cube count stays right.
            EXPECT_EQ(shapes.count(local_shape(s)), 1u)
                << "piece " << p << " " << std::hex << s.bits();
            EXPECT_TRUE(connected(s)) << "piece " << p << " " << std::hex << s.bits();
            distinct.insert(s.bits());
        }
        EXPECT_EQ(distinct.size(), list.size()) << "piece " << p << ": no two placements equal";
    }
}

TEST(GeneratePlacements, ListsEveryFitOfEveryOrientation) {
    // Independent enumeration: each orientation tried at every cell of the box.
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        std::set<std::uint64_t> expected;
        for (int i = 0; i < l.count; ++i) {
            const std::uint64_t shape = l.records[static_cast<std::size_t>(i)].shape_bits;
            // Offsets run over every cell without using the stored extents, so this check does not
            // depend on them. Positions that stick out are rejected cube by cube below.
            for (int ox = 0; ox < 3; ++ox)
                for (int oy = 0; oy < 4; ++oy)
                    for (int oz = 0; oz < 5; ++oz) {
                        std::uint64_t v = 0;
                        bool inside = true;
                        for (int b = 0; b < 64 && inside; ++b) {
                            if ((shape >> b & 1) == 0) continue;
                            const int x = b % 4 + ox, y = (b / 4) % 4 + oy, z = b / 16 + oz;
                            // Must be tested before cell_of, which would turn x = 3 into a
                            // valid-looking cell of the next row. One cube outside rejects the
                            // whole position and ends the loop over the bits.
                            inside = x < 3 && y < 4 && z < 5;
                            if (inside) v |= bit(cell_of(x, y, z));
                        }
                        if (inside) expected.insert(v);
                    }
        }
        std::set<std::uint64_t> got;
        for (const CellSet& s : placements_of(l)) got.insert(s.bits());
        EXPECT_EQ(got, expected) << "piece " << p;
    }
}

TEST(GeneratePlacements, TerminatorFollowsAndTheRestIsCleared) {
    for (int p = 0; p < 12; ++p) {
        auto b = new_buffer();
        generate_placements(orientations_of(p), *b);
        const std::size_t n =
            static_cast<std::size_t>(ExpectedPlacements[static_cast<std::size_t>(p)]);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_FALSE((*b)[i].empty()) << "piece " << p << " entry " << i;
        // Every slot after the list must be zero, not just the terminator. ASSERT stops at the
        // first bad slot, which avoids a failure message for each remaining one.
        for (std::size_t i = n; i < PlacementCapacity; ++i)
            ASSERT_TRUE((*b)[i].empty()) << "piece " << p << " entry " << i;
    }
}

TEST(GeneratePlacements, EmptyOrientationListGivesAnEmptyList) {
    OrientationList none;
    // With no orientations, the whole garbage-filled buffer must still be cleared.
    none.count = 0;
    auto b = new_buffer();
    generate_placements(none, *b);
    for (std::size_t i = 0; i < PlacementCapacity; ++i) ASSERT_TRUE((*b)[i].empty()) << i;
}

TEST(GeneratePlacements, ExactlyNineteenNinetyNineFit) {
    // 33 single cubes (60 each) + a 1x4x3 block (3*1*3 = 9) + a 3x3x1 block (1*2*5 = 10).
    OrientationList l;
    for (int i = 0; i < 33; ++i) l.records[static_cast<std::size_t>(i)] = block(1, 1, 1);
    l.records[33] = block(1, 4, 3);
    l.records[34] = block(3, 3, 1);
    l.count = 35;
    auto b = new_buffer();
    generate_placements(l, *b);
    // All 1999 placements must be there, and the slot after them must hold the terminator. The
    // list thus needs one slot more than it has placements, which is why a total of 2000 stops the
    // program in the death test below.
    for (std::size_t i = 0; i < 1999; ++i) ASSERT_FALSE((*b)[i].empty()) << i;
    EXPECT_TRUE((*b)[1999].empty());
}

// ---------------------------------------------------------------------------------------
// Capacity

// The program must end by exit() with a failure status (the implementation uses 2), not by a
// signal.
bool exited_non_zero(int status) {
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED must be tested first. A
    // death by signal therefore yields false.
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

TEST(PlacementCapacityDeathTest, SixtyFourSingleCubesStopTheProgram) {
    OrientationList l;
    for (auto& r : l.records) r = block(1, 1, 1); // 64 x 60 = 3840 placements
    l.count = 64;
    auto b = std::make_unique<PlacementBuffer>();
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the test run. The
    // child's error output must also contain "capacity".
    EXPECT_EXIT(generate_placements(l, *b), exited_non_zero, "capacity");
}

TEST(PlacementCapacityDeathTest, TwoThousandPlacementsStopTheProgram) {
    // 33 single cubes (1980) + a 3x1x1 block (1*4*5 = 20): one more than fits.
    OrientationList l;
    for (int i = 0; i < 33; ++i) l.records[static_cast<std::size_t>(i)] = block(1, 1, 1);
    l.records[33] = block(3, 1, 1);
    l.count = 34;
    auto b = std::make_unique<PlacementBuffer>();
    // Together with the list of 1999 above, this pins the limit from both sides: 1980 + 20 = 2000
    // must already stop the program.
    EXPECT_EXIT(generate_placements(l, *b), exited_non_zero, "capacity");
}

// ---------------------------------------------------------------------------------------
// Box rotations

TEST(BoxRotations, AgreeWithTheCellNumberFormulas) {
    for (int k = 0; k < 60; ++k) {
        const Coord c = coord_of(k);
        const CellSet one = CellSet::from_bits(bit(k));
        // Mirroring both x and y reverses the numbering within a layer, hence 11 minus the
        // in-layer number. Cell 18 = (0, 2, 1) goes to 11 - 6 + 12 = 17 about z, to 2 + 6 + 36 =
        // 44 about y and to 0 + 3 + 36 = 39 about x.
        EXPECT_EQ(half_turn_about_z(one).bits(), bit(11 - (c.x + 3 * c.y) + 12 * c.z))
            << "cell " << k;
        EXPECT_EQ(half_turn_about_y(one).bits(), bit((2 - c.x) + 3 * c.y + 12 * (4 - c.z)))
            << "cell " << k;
        EXPECT_EQ(half_turn_about_x(one).bits(), bit(c.x + 3 * (3 - c.y) + 12 * (4 - c.z)))
            << "cell " << k;
    }
}

TEST(BoxRotations, AgreeWithTheCoordinateDefinitionsOnSets) {
    SplitMix rng{777};
    std::vector<CellSet> sets{CellSet{}, FullBox};
    // The mask drops bits 60 to 63, which are not cells of the box and have no image. The seed is
    // fixed, so a failing set comes up again on the next run.
    for (int i = 0; i < 300; ++i) sets.push_back(CellSet::from_bits(rng.next() & FullBoxBits));
    for (int p = 0; p < 12; ++p)
        for (const CellSet& s : placements_of(p)) sets.push_back(s);
    for (const CellSet& s : sets) {
        EXPECT_TRUE(half_turn_about_z(s) == rotate_by_coords(s, 2)) << std::hex << s.bits();
        EXPECT_TRUE(half_turn_about_y(s) == rotate_by_coords(s, 1)) << std::hex << s.bits();
        EXPECT_TRUE(half_turn_about_x(s) == rotate_by_coords(s, 0)) << std::hex << s.bits();
    }
}

TEST(BoxRotations, EachIsItsOwnInverseAndTheyComposeToTheThird) {
    SplitMix rng{4242};
    for (int i = 0; i < 300; ++i) {
        const CellSet s = CellSet::from_bits(rng.next() & FullBoxBits);
        EXPECT_TRUE(half_turn_about_z(half_turn_about_z(s)) == s);
        EXPECT_TRUE(half_turn_about_y(half_turn_about_y(s)) == s);
        EXPECT_TRUE(half_turn_about_x(half_turn_about_x(s)) == s);
        // The turn about y mirrors x and z, then the turn about z mirrors x back and mirrors y.
        // What remains is y and z mirrored, the turn about x. This is why a class has at most four
        // members: a placement and its three images.
        EXPECT_TRUE(half_turn_about_z(half_turn_about_y(s)) == half_turn_about_x(s));
        EXPECT_EQ(__builtin_popcountll(half_turn_about_z(s).bits()),
                  __builtin_popcountll(s.bits()));
    }
}

TEST(BoxRotations, MapTheFullBoxOntoItself) {
    EXPECT_TRUE(half_turn_about_z(FullBox) == FullBox);
    EXPECT_TRUE(half_turn_about_y(FullBox) == FullBox);
    EXPECT_TRUE(half_turn_about_x(FullBox) == FullBox);
    EXPECT_TRUE(half_turn_about_z(CellSet{}).empty());
    // Each is a permutation of the 60 cells.
    for (CellSet (*rotate)(CellSet) : {half_turn_about_z, half_turn_about_y, half_turn_about_x}) {
        // Collects the images of all 60 single cells. As each image is one cell, the union can
        // fill the box only if no two cells share an image.
        std::uint64_t hit = 0;
        for (int k = 0; k < 60; ++k) hit |= rotate(CellSet::from_bits(bit(k))).bits();
        EXPECT_EQ(hit, FullBoxBits);
    }
}

// ---------------------------------------------------------------------------------------
// Representative order and the symmetry filter

TEST(RepresentativeOrder, LowestCellFirstThenValue) {
    // As a plain number {0, 59} is far larger than {1}, yet it comes first because its lowest cell
    // is 0. The next pairs tie on cell 3 and fall back to the value, 24 against 40. Cells 31 and
    // 32 lie on either side of a 32-bit word boundary.
    EXPECT_TRUE(comes_before(cell_set_of({0, 59}), cell_set_of({1})));
    EXPECT_FALSE(comes_before(cell_set_of({1}), cell_set_of({0, 59})));
    EXPECT_TRUE(comes_before(cell_set_of({3, 4}), cell_set_of({3, 5})));
    EXPECT_FALSE(comes_before(cell_set_of({3, 5}), cell_set_of({3, 4})));
    EXPECT_TRUE(comes_before(cell_set_of({31}), cell_set_of({32})));
    EXPECT_TRUE(comes_before(cell_set_of({38, 41, 44, 50, 53}), cell_set_of({39, 42, 45, 54, 57})));
    EXPECT_FALSE(comes_before(cell_set_of({7, 8}), cell_set_of({7, 8})));
}

TEST(RepresentativeOrder, AgreesWithLowestCellDefinition) {
    const std::vector<CellSet> l = placements_of(6);
    // Steps of 7 and 5 sample 72 * 101 = 7272 of the pairs. Some, such as 0 and 0, compare a
    // placement with itself, where both functions must return false.
    for (std::size_t i = 0; i < l.size(); i += 7)
        for (std::size_t j = 0; j < l.size(); j += 5)
            EXPECT_EQ(comes_before(l[i], l[j]), before(l[i], l[j])) << i << " " << j;
}

TEST(SymmetryFilter, PieceSixKeepsOneHundredTwentySix) {
    auto b = new_buffer();
    generate_placements(orientations_of(6), *b);
    const std::vector<CellSet> l = list_of(*b);
    ASSERT_EQ(l.size(), 504u);
    int kept = 0;
    for (const CellSet& p : l) kept += is_class_representative(p, b->data()) ? 1 : 0;
    // 504 / 4 = 126: each class of piece 6 has four members and keeps one.
    EXPECT_EQ(kept, 126);
}

TEST(SymmetryFilter, ClassOfTheOriginPlacement) {
    const CellSet p = cell_set_of({0, 3, 12, 15, 18});
    const CellSet iz = cell_set_of({8, 11, 17, 20, 23});
    const CellSet iy = cell_set_of({38, 41, 44, 50, 53});
    const CellSet ix = cell_set_of({39, 42, 45, 54, 57});
    EXPECT_TRUE(half_turn_about_z(p) == iz);
    EXPECT_TRUE(half_turn_about_y(p) == iy);
    EXPECT_TRUE(half_turn_about_x(p) == ix);

    auto b = new_buffer();
    generate_placements(orientations_of(6), *b);
    const std::vector<CellSet> l = list_of(*b);
    for (const CellSet& member : {p, iz, iy, ix})
        EXPECT_TRUE(std::find(l.begin(), l.end(), member) != l.end()) << std::hex << member.bits();

    EXPECT_FALSE(is_class_representative(p, b->data()));
    EXPECT_FALSE(is_class_representative(iz, b->data()));
    EXPECT_FALSE(is_class_representative(iy, b->data()));
    // The lowest cells of p, iz, iy and ix are 0, 8, 38 and 39. ix comes last in the order and is
    // the one kept.
    EXPECT_TRUE(is_class_representative(ix, b->data()));
    EXPECT_EQ(lowest_cell(ix), 39);
}

TEST(SymmetryFilter, EveryClassHasOneSurvivorTheLastInRepresentativeOrder) {
    // Classes computed by applying the rotations; checked for every piece, and piece 6's
    // classes must all have exactly four members.
    for (int p = 0; p < 12; ++p) {
        auto b = new_buffer();
        generate_placements(orientations_of(p), *b);
        const std::vector<CellSet> l = list_of(*b);
        std::set<std::uint64_t> members;
        for (const CellSet& s : l) members.insert(s.bits());
        std::set<std::uint64_t> done;
        int classes = 0;
        for (const CellSet& s : l) {
            // Each class is handled once, when its first member turns up in the list; the rest are
            // entered in done below.
            if (done.count(s.bits()) != 0) continue;
            std::vector<CellSet> cls{s};
            // Equal images are added once, so a placement that a rotation maps onto itself gets a
            // class of fewer than four. Otherwise the count of passing members would include the
            // same one twice.
            for (const CellSet& image :
                 {half_turn_about_z(s), half_turn_about_y(s), half_turn_about_x(s)})
                if (std::find(cls.begin(), cls.end(), image) == cls.end()) cls.push_back(image);
            ++classes;
            if (p == 6) {
                EXPECT_EQ(cls.size(), 4u) << std::hex << s.bits();
            }
            const CellSet last = *std::max_element(cls.begin(), cls.end(), before);
            int passing = 0;
            for (const CellSet& m : cls) {
                // The filter looks up images in the list, so a missing one could not drop
                // anything. This check has to hold before the result for the class means what the
                // test expects.
                ASSERT_EQ(members.count(m.bits()), 1u)
                    << "piece " << p << ": images are placements too";
                done.insert(m.bits());
                const bool keeps = is_class_representative(m, b->data());
                passing += keeps ? 1 : 0;
                EXPECT_EQ(keeps, m == last) << "piece " << p << " " << std::hex << m.bits();
            }
            EXPECT_EQ(passing, 1) << "piece " << p << " " << std::hex << s.bits();
        }
        if (p == 6) {
            EXPECT_EQ(classes, 126);
        }
    }
}

TEST(SymmetryFilter, ResultDoesNotDependOnListOrder) {
    auto b = new_buffer();
    generate_placements(orientations_of(6), *b);
    std::vector<CellSet> reversed = list_of(*b);
    std::reverse(reversed.begin(), reversed.end());
    // list_of leaves the terminator out, so it must be put back: is_class_representative gets only
    // a pointer and would otherwise read past the end of the vector.
    reversed.push_back(CellSet{});
    for (std::size_t i = 0; (*b)[i].bits() != 0; ++i)
        EXPECT_EQ(is_class_representative((*b)[i], b->data()),
                  is_class_representative((*b)[i], reversed.data()))
            << i;
}

TEST(SymmetryFilter, ListStartingWithZeroKeepsEverything) {
    // A list with the terminator alone has no images to find, so nothing can be dropped.
    const CellSet empty_list[1] = {CellSet{}};
    for (int p = 0; p < 12; ++p)
        for (const CellSet& s : placements_of(p))
            EXPECT_TRUE(is_class_representative(s, empty_list)) << std::hex << s.bits();
    // Even a list with more entries after a leading zero.
    const CellSet p6 = cell_set_of({0, 3, 12, 15, 18});
    const CellSet leading_zero[3] = {CellSet{}, half_turn_about_x(p6), CellSet{}};
    EXPECT_TRUE(is_class_representative(p6, leading_zero));
}

TEST(SymmetryFilter, OnlyImagesPresentInTheListCount) {
    const CellSet p = cell_set_of({0, 3, 12, 15, 18});
    const CellSet ix = half_turn_about_x(p);
    const CellSet iz = half_turn_about_z(p);
    const CellSet only_p[2] = {p, CellSet{}};
    EXPECT_TRUE(is_class_representative(p, only_p));
    const CellSet with_ix[3] = {p, ix, CellSet{}};
    EXPECT_FALSE(is_class_representative(p, with_ix));
    EXPECT_TRUE(is_class_representative(ix, with_ix));
    // An image past the terminator is not seen.
    const CellSet hidden[4] = {p, CellSet{}, ix, CellSet{}};
    EXPECT_TRUE(is_class_representative(p, hidden));
    // P is dropped by a later image in the list, whichever rotation gives it...
    const CellSet with_iz[2] = {iz, CellSet{}};
    EXPECT_FALSE(is_class_representative(p, with_iz));
    // ...but an image that comes before P (here p, image of iz) does not drop P.
    EXPECT_TRUE(is_class_representative(iz, only_p));
}

TEST(SymmetryFilter, AnImageEqualToItselfNeverDrops) {
    // Placements that some box rotation maps onto themselves, e.g. the plus-shaped piece 10
    // centred in a layer.
    int self_images = 0;
    for (int p = 0; p < 12; ++p) {
        for (const CellSet& s : placements_of(p)) {
            // If s is its own image, the list holds that image, but the order is strict and s does
            // not come before itself, so it stays.
            const CellSet alone[2] = {s, CellSet{}};
            const bool fixed =
                half_turn_about_z(s) == s || half_turn_about_y(s) == s || half_turn_about_x(s) == s;
            self_images += fixed ? 1 : 0;
            EXPECT_TRUE(is_class_representative(s, alone))
                << "piece " << p << " " << std::hex << s.bits();
        }
    }
    // Makes sure that such placements occurred at all; without them the loop would not have tried
    // the case.
    EXPECT_GT(self_images, 0);
}

} // namespace
} // namespace cubepack
