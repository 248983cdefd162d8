// The piece catalogue, the quarter turns and generate_orientations. The set of
// orientations is checked against an independent computation: the 24 proper rotation
// matrices of the cube applied to the catalogue cubes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "pieces/pieces.h"

namespace cubepack {
namespace {

using Cube = std::array<int, 3>;
using Cubes = std::vector<Cube>; // kept sorted
using Matrix = std::array<std::array<int, 3>, 3>;

// Cube lists stand for sets, so they are put into one fixed order, by x, then y, then z. After
// that, == on two lists compares shapes.
Cubes sorted(Cubes c) {
    std::sort(c.begin(), c.end());
    return c;
}

// Decodes shape bits (bit x + 4y + 16z) into cube coordinates.
Cubes cubes_of(std::uint64_t bits) {
    Cubes c;
    for (int b = 0; b < 64; ++b)
        if ((bits >> b & 1) != 0) c.push_back({b % 4, (b / 4) % 4, b / 16});
    // Bits are met in order of z, then y, then x, which is not the order the lists are kept in. As
    // an example, bit 18 decodes to (2, 0, 1).
    return sorted(c);
}
// Reads the shape bits alone; the record's extents are left for separate checks.
Cubes cubes_of(const ShapeRecord& r) {
    return cubes_of(r.shape_bits);
}

// The inverse of cubes_of. Coordinates must lie in 0..3, so a list with negative values has to be
// anchored first. (2, 0, 1) becomes bit 18, and the order of the cubes has no effect.
std::uint64_t bits_of(const Cubes& c) {
    std::uint64_t v = 0;
    for (const Cube& q : c) v |= std::uint64_t{1} << (q[0] + 4 * q[1] + 16 * q[2]);
    return v;
}

// Moves a cube list so that its smallest coordinate on each axis is 0.
Cubes anchored(Cubes c) {
    // The start value just has to exceed the coordinates used here, which are small.
    Cube lo{1000, 1000, 1000};
    for (const Cube& q : c)
        for (std::size_t a = 0; a < 3; ++a) lo[a] = std::min(lo[a], q[a]);
    for (Cube& q : c)
        for (std::size_t a = 0; a < 3; ++a) q[a] -= lo[a];
    // Callers such as apply pass lists in arbitrary order, so the result is sorted to keep the
    // invariant.
    return sorted(c);
}

// The largest coordinate plus one on each axis, which is the true size only when the list is
// anchored at 0. An empty list gives 0, 0, 0.
Cube extents_of(const Cubes& c) {
    Cube e{0, 0, 0};
    for (const Cube& q : c)
        for (std::size_t a = 0; a < 3; ++a) e[a] = std::max(e[a], q[a] + 1);
    return e;
}

Cube extents_of(const ShapeRecord& r) {
    return {r.x_extent, r.y_extent, r.z_extent};
}

// Builds a full record from cubes, deriving the extents, so that comparing it with a generated
// record checks the extents and the bits together. The list must be anchored.
ShapeRecord record_of(const Cubes& c) {
    const Cube e = extents_of(c);
    return ShapeRecord{static_cast<std::int8_t>(e[0]), static_cast<std::int8_t>(e[1]),
                       static_cast<std::int8_t>(e[2]), bits_of(c)};
}

// Expansion along the first row. For the signed permutation matrices used here the result is +1
// for a rotation and -1 for a reflection.
int determinant(const Matrix& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// All signed permutation matrices (48), filtered by the sign of the determinant.
std::vector<Matrix> signed_permutation_matrices(int wanted_determinant) {
    std::vector<Matrix> out;
    // Must start in sorted order: next_permutation returns false once it has passed the last
    // order, so the loop sees all six.
    std::array<int, 3> perm{0, 1, 2};
    do {
        for (int signs = 0; signs < 8; ++signs) {
            Matrix m{};
            // Each row has a single non-zero entry, in the column given by the permutation; bit
            // number row of signs decides whether it is -1. Six orders times eight sign patterns
            // give 48 matrices.
            for (std::size_t row = 0; row < 3; ++row)
                m[row][static_cast<std::size_t>(perm[row])] = (signs >> row & 1) != 0 ? -1 : 1;
            if (determinant(m) == wanted_determinant) out.push_back(m);
        }
    } while (std::next_permutation(perm.begin(), perm.end()));
    return out;
}

Cubes apply(const Matrix& m, const Cubes& c) {
    Cubes out;
    for (const Cube& q : c) {
        Cube r{0, 0, 0};
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) r[i] += m[i][j] * q[j];
        out.push_back(r);
    }
    // A negative matrix entry sends cubes to negative coordinates, so the image is moved back to
    // the origin before it can be turned into shape bits or compared.
    return anchored(out);
}

// The orbit of a cube list under a set of matrices, as shape bits.
std::set<std::uint64_t> orbit(const Cubes& c, const std::vector<Matrix>& matrices) {
    // Matrices that map the shape to the same image add a single element, so the size of the set
    // is the number of distinct orientations.
    std::set<std::uint64_t> s;
    for (const Matrix& m : matrices) s.insert(bits_of(apply(m, c)));
    return s;
}

// Runs the code under test from a fresh list that holds the catalogue record alone.
OrientationList orientations_of(int piece) {
    OrientationList list = orientation_list_of(piece);
    generate_orientations(list);
    return list;
}

const ShapeRecord& rec(const OrientationList& l, int i) {
    return l.records[static_cast<std::size_t>(i)];
}

// Stops at count, so the zero records behind it do not enter the set.
std::set<std::uint64_t> shape_set(const OrientationList& l) {
    std::set<std::uint64_t> s;
    for (int i = 0; i < l.count; ++i) s.insert(rec(l, i).shape_bits);
    return s;
}

// The catalogue as a plain table: extents, shape words and cubes.
struct CatalogueRow {
    Cube extents;
    // The two 32-bit halves of the shape word. With 16 bits to a z layer, low holds layers 0 and 1
    // and high holds layers 2 and 3.
    std::uint32_t low, high;
    Cubes cubes;
};

// The rows hold vectors, so they are built at run time, on the first call, and the reference stays
// valid for later ones.
const std::array<CatalogueRow, 12>& catalogue_rows() {
    static const std::array<CatalogueRow, 12> rows{{
        {{3, 1, 2}, 0x50007, 0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}}},
        {{1, 3, 3}, 0x1110001, 0x100, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 2, 2}}},
        {{1, 4, 2}, 0x11110001, 0, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}}},
        {{1, 4, 2}, 0x1001111, 0, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 2, 1}}},
        {{2, 2, 2}, 0x10033, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}}},
        {{1, 3, 3}, 0x1110100, 0x100, {{0, 2, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 2, 2}}},
        {{1, 3, 2}, 0x1110011, 0, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}}},
        {{1, 3, 3}, 0x110110, 0x1, {{0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 2}}},
        {{2, 2, 2}, 0x10031, 0, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}}},
        {{1, 3, 3}, 0x110110, 0x10, {{0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 2}}},
        {{1, 3, 3}, 0x1110010, 0x10, {{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 1, 2}}},
        {{1, 4, 2},
         0x1011111,
         0,
         {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}, {0, 2, 1}}},
    }};
    return rows;
}

constexpr std::array<int, 12> ExpectedOrientations{12, 12, 24, 24, 24, 12, 24, 12, 12, 24, 3, 24};
// Orientations with an x extent of at most 3, the width of the box. Pieces 2, 3 and 11 lose the 8
// of their 24 that lie four long in x, which leaves 16.
constexpr std::array<int, 12> ExpectedFitting{12, 12, 16, 16, 24, 12, 24, 12, 12, 24, 3, 16};
constexpr std::array<int, 12> ExpectedCubes{5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 6};

// Quarter turns written on cube lists, straight from their coordinate maps.
Cubes quarter_z(const Cubes& c, const Cube& e) {
    // Maps (x, y, z) to (y, ex - 1 - x, z), where e holds the extents before the turn. Subtracting
    // from ex - 1 keeps the result anchored: with an x extent of 3, (2, 0, 1) goes to (0, 0, 1).
    Cubes o;
    for (const Cube& q : c) o.push_back({q[1], e[0] - 1 - q[0], q[2]});
    return sorted(o);
}
Cubes quarter_x(const Cubes& c, const Cube& e) {
    // Maps (x, y, z) to (x, ez - 1 - z, y), so the y and z extents trade places.
    Cubes o;
    for (const Cube& q : c) o.push_back({q[0], e[2] - 1 - q[2], q[1]});
    return sorted(o);
}
Cubes quarter_y(const Cubes& c, const Cube& e) {
    // Maps (x, y, z) to (z, y, ex - 1 - x), so the x and z extents trade places.
    Cubes o;
    for (const Cube& q : c) o.push_back({q[2], q[1], e[0] - 1 - q[0]});
    return sorted(o);
}

// ---------------------------------------------------------------------------------------
// Catalogue

TEST(Catalogue, MatchesThePieceTable) {
    // The loops below use a literal 12 as index bound, so the sizes are settled first.
    ASSERT_EQ(PieceCount, 12);
    ASSERT_EQ(Catalogue.size(), 12u);
    for (int p = 0; p < 12; ++p) {
        const CatalogueRow& row = catalogue_rows()[static_cast<std::size_t>(p)];
        const ShapeRecord& r = Catalogue[static_cast<std::size_t>(p)];
        EXPECT_EQ(extents_of(r), row.extents) << "piece " << p;
        EXPECT_EQ(static_cast<std::uint32_t>(r.shape_bits), row.low) << "piece " << p;
        EXPECT_EQ(static_cast<std::uint32_t>(r.shape_bits >> 32), row.high) << "piece " << p;
        // The row states each shape twice, as words and as cubes. Checking both guards against a
        // slip in the typed table as well as in the catalogue.
        EXPECT_EQ(cubes_of(r), sorted(row.cubes)) << "piece " << p;
    }
}

TEST(Catalogue, CubeCountsSumToSixty) {
    int total = 0;
    for (int p = 0; p < 12; ++p) {
        const int n = __builtin_popcountll(Catalogue[static_cast<std::size_t>(p)].shape_bits);
        EXPECT_EQ(n, ExpectedCubes[static_cast<std::size_t>(p)]) << "piece " << p;
        total += n;
    }
    // The box has 3 x 4 x 5 = 60 cells, so the twelve pieces together fill it exactly.
    EXPECT_EQ(total, 60);
}

TEST(Catalogue, ExtentsAgreeWithShapeBitsAndShapesAreAnchored) {
    for (int p = 0; p < 12; ++p) {
        const ShapeRecord& r = Catalogue[static_cast<std::size_t>(p)];
        const Cubes c = cubes_of(r);
        // Anchoring must change nothing, since the extents are read as the largest coordinate plus
        // one.
        EXPECT_EQ(anchored(c), c) << "piece " << p << " is anchored at the origin";
        EXPECT_EQ(extents_of(c), extents_of(r)) << "piece " << p;
    }
}

TEST(Catalogue, FlatPiecesAndTheSymmetryPiece) {
    for (int p = 0; p < 12; ++p) {
        const Cube e = extents_of(Catalogue[static_cast<std::size_t>(p)]);
        const bool flat = e[0] == 1 || e[1] == 1 || e[2] == 1;
        // Pieces 4 and 8 measure 2 x 2 x 2; the others are one cube thick along some axis.
        EXPECT_EQ(flat, p != 4 && p != 8) << "piece " << p;
    }
    EXPECT_EQ(SymmetryPiece, 6);
}

TEST(Catalogue, OrientationListOfLoadsRecordZeroOnly) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientation_list_of(p);
        EXPECT_EQ(l.count, 1);
        EXPECT_EQ(rec(l, 0), Catalogue[static_cast<std::size_t>(p)]);
        // The unused records have to be zero, not just ignored by count; the orientation tests
        // further down check the same for generated lists.
        for (int i = 1; i < 64; ++i)
            EXPECT_EQ(rec(l, i), ShapeRecord{}) << "piece " << p << " record " << i;
    }
}

// ---------------------------------------------------------------------------------------
// Quarter turns

TEST(QuarterTurns, PieceZeroAboutZ) {
    // Worked by hand: the turn takes (x, 0, z) to (0, 2 - x, z), so the bar along x becomes a bar
    // along y, and the end cubes at z = 1 land on y = 2 and y = 0.
    const ShapeRecord t = turn_about_z(Catalogue[0]);
    EXPECT_EQ(extents_of(t), (Cube{1, 3, 2}));
    EXPECT_EQ(cubes_of(t), sorted({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 2, 1}}));
}

TEST(QuarterTurns, MatchTheCoordinateFormulasOnEveryOrientation) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        // Going through the generated orientations, and not just the catalogue records, gives the
        // turns shapes with other extents, including those four long in x.
        for (int i = 0; i < l.count; ++i) {
            const ShapeRecord& r = rec(l, i);
            const Cubes c = cubes_of(r);
            const Cube e = extents_of(r);
            const ShapeRecord tz = turn_about_z(r);
            EXPECT_EQ(cubes_of(tz), quarter_z(c, e)) << p << "/" << i;
            // The expected extents are written out from the input, so a turn that moves the cubes
            // correctly but forgets to swap its extents still fails.
            EXPECT_EQ(extents_of(tz), (Cube{e[1], e[0], e[2]})) << p << "/" << i;
            const ShapeRecord tx = turn_about_x(r);
            EXPECT_EQ(cubes_of(tx), quarter_x(c, e)) << p << "/" << i;
            EXPECT_EQ(extents_of(tx), (Cube{e[0], e[2], e[1]})) << p << "/" << i;
            const ShapeRecord ty = turn_about_y(r);
            EXPECT_EQ(cubes_of(ty), quarter_y(c, e)) << p << "/" << i;
            EXPECT_EQ(extents_of(ty), (Cube{e[2], e[1], e[0]})) << p << "/" << i;
        }
    }
}

TEST(QuarterTurns, KeepShapesAnchoredWithConsistentExtents) {
    for (int p = 0; p < 12; ++p) {
        const ShapeRecord& r = Catalogue[static_cast<std::size_t>(p)];
        // The three turns share one signature, so they can be looped over as function pointers.
        for (ShapeRecord (*turn)(const ShapeRecord&) : {turn_about_z, turn_about_x, turn_about_y}) {
            const ShapeRecord t = turn(r);
            const Cubes c = cubes_of(t);
            EXPECT_EQ(anchored(c), c) << "piece " << p;
            EXPECT_EQ(extents_of(c), extents_of(t)) << "piece " << p;
            // An equal cube count shows that no cube was dropped from the 4 x 4 x 4 grid and that
            // no two landed on the same bit.
            EXPECT_EQ(c.size(), cubes_of(r).size()) << "piece " << p;
        }
    }
}

TEST(QuarterTurns, FourTurnsAboutOneAxisReturnToTheStart) {
    for (int p = 0; p < 12; ++p) {
        const ShapeRecord& r = Catalogue[static_cast<std::size_t>(p)];
        for (ShapeRecord (*turn)(const ShapeRecord&) : {turn_about_z, turn_about_x, turn_about_y}) {
            // Compares whole records, so the extents must come back along with the shape. Shapes
            // that repeat after one or two turns pass too, as both divide four.
            EXPECT_EQ(turn(turn(turn(turn(r)))), r) << "piece " << p;
        }
    }
}

TEST(QuarterTurns, AreProperRotations) {
    // Each turn must equal one of the 24 proper rotations applied to the cubes.
    const std::vector<Matrix> proper = signed_permutation_matrices(+1);
    for (int p = 0; p < 12; ++p) {
        const ShapeRecord& r = Catalogue[static_cast<std::size_t>(p)];
        const std::set<std::uint64_t> o = orbit(cubes_of(r), proper);
        for (ShapeRecord (*turn)(const ShapeRecord&) : {turn_about_z, turn_about_x, turn_about_y}) {
            // Piece 8 is the sharpest case: it is the one piece whose mirror images differ from
            // its rotations, so a turn that reflected the shape would show up there.
            EXPECT_EQ(o.count(turn(r).shape_bits), 1u) << "piece " << p;
        }
    }
}

// ---------------------------------------------------------------------------------------
// generate_orientations

TEST(GenerateOrientations, CountsPerPiece) {
    for (int p = 0; p < 12; ++p) {
        // The counts are divisors of 24 such as 3 for piece 10, which looks the same after eight
        // of the 24 rotations.
        EXPECT_EQ(orientations_of(p).count, ExpectedOrientations[static_cast<std::size_t>(p)])
            << "piece " << p;
    }
}

TEST(GenerateOrientations, RecordZeroIsTheCatalogueRecord) {
    for (int p = 0; p < 12; ++p)
        EXPECT_EQ(rec(orientations_of(p), 0), Catalogue[static_cast<std::size_t>(p)]) << p;
}

// Repeats must not remain as stale records behind count, so the tail of the 64 slots is compared
// with an empty record.
TEST(GenerateOrientations, RecordsPastCountAreZero) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        for (int i = l.count; i < 64; ++i) {
            EXPECT_EQ(rec(l, i).shape_bits, 0u) << "piece " << p << " record " << i;
            EXPECT_EQ(rec(l, i), ShapeRecord{}) << "piece " << p << " record " << i;
        }
    }
}

TEST(GenerateOrientations, EveryRecordIsAnchoredDistinctAndHasTheCubeCount) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        // Counting distinct shape words finds repeats, because an anchored shape has just one
        // word.
        EXPECT_EQ(shape_set(l).size(), static_cast<std::size_t>(l.count))
            << "piece " << p << ": no repeats";
        for (int i = 0; i < l.count; ++i) {
            const Cubes c = cubes_of(rec(l, i));
            EXPECT_EQ(anchored(c), c) << p << "/" << i;
            EXPECT_EQ(extents_of(c), extents_of(rec(l, i))) << p << "/" << i;
            EXPECT_EQ(static_cast<int>(c.size()), ExpectedCubes[static_cast<std::size_t>(p)])
                << p << "/" << i;
        }
    }
}

// Piece 10 is a flat plus sign. A z turn gives record 1 and a second one returns to the start. An
// x turn leaves record 0 as it is and takes record 1 to record 2. Further turns give repeats, so
// three remain, one for each axis the plus can face.
TEST(GenerateOrientations, PieceTenInOrder) {
    const OrientationList l = orientations_of(10);
    ASSERT_EQ(l.count, 3);
    EXPECT_EQ(rec(l, 0), Catalogue[10]);
    EXPECT_EQ(extents_of(rec(l, 1)), (Cube{3, 1, 3}));
    EXPECT_EQ(cubes_of(rec(l, 1)), sorted({{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {1, 0, 2}}));
    EXPECT_EQ(extents_of(rec(l, 2)), (Cube{3, 3, 1}));
    EXPECT_EQ(cubes_of(rec(l, 2)), sorted({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}}));
}

TEST(GenerateOrientations, PieceZeroInOrder) {
    const OrientationList l = orientations_of(0);
    ASSERT_EQ(l.count, 12);
    EXPECT_EQ(rec(l, 0), Catalogue[0]);
    EXPECT_EQ(extents_of(rec(l, 1)), (Cube{1, 3, 2}));
    EXPECT_EQ(cubes_of(rec(l, 1)), sorted({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {0, 2, 1}}));
}

// Record 1 is the first z turn: x is 0 throughout, so (0, y, z) goes to (y, 0, z) and the extents
// 1, 3, 2 become 3, 1, 2.
TEST(GenerateOrientations, PieceSixInOrder) {
    const OrientationList l = orientations_of(6);
    ASSERT_EQ(l.count, 24);
    EXPECT_EQ(rec(l, 0), Catalogue[6]);
    EXPECT_EQ(extents_of(rec(l, 1)), (Cube{3, 1, 2}));
    EXPECT_EQ(cubes_of(rec(l, 1)), sorted({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}}));
}

// The order of the records is fixed as well as the set, since placements are generated from this
// list and their order is checked elsewhere.
TEST(GenerateOrientations, OrderFollowsTheThreeStages) {
    // The three stages, rewritten on cube lists with the coordinate formulas.
    for (int p = 0; p < 12; ++p) {
        std::vector<Cubes> list{cubes_of(Catalogue[static_cast<std::size_t>(p)])};
        // Supplies the extents of the shape being turned. They must be taken anew for each turn,
        // because a quarter turn swaps two of them.
        auto turned = [](const Cubes& c, Cubes (*q)(const Cubes&, const Cube&)) {
            return q(c, extents_of(c));
        };
        // Stage 1.
        const Cubes r1 = turned(list[0], quarter_z);
        // A shape unchanged by one turn adds nothing. One that returns after two turns adds a
        // single record, and the rest add three.
        if (r1 != list[0]) {
            list.push_back(r1);
            const Cubes r2 = turned(r1, quarter_z);
            if (r2 != list[0]) {
                list.push_back(r2);
                list.push_back(turned(r2, quarter_z));
            }
        }
        // Stages 2 and 3.
        for (Cubes (*q)(const Cubes&, const Cube&) : {quarter_x, quarter_y}) {
            // The length is fixed before the loop, because the loop appends to the list. Without
            // that, shapes added in this stage would be turned again in the same stage.
            const std::size_t present = list.size();
            for (std::size_t j = 0; j < present; ++j) {
                // A copy and not a reference, as push_back may move the elements of the list.
                const Cubes start = list[j];
                const Cubes t1 = turned(start, q);
                if (t1 == start) continue;
                list.push_back(t1);
                const Cubes t2 = turned(t1, q);
                if (t2 == start) continue;
                list.push_back(t2);
                list.push_back(turned(t2, q));
            }
            // Keeps the first occurrence of each shape, so earlier records hold their places. This
            // runs after each of the two stages, which means the y stage starts from a list
            // without repeats.
            std::vector<Cubes> unique;
            for (const Cubes& c : list)
                if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
            list = unique;
        }
        const OrientationList l = orientations_of(p);
        ASSERT_EQ(static_cast<std::size_t>(l.count), list.size()) << "piece " << p;
        for (int i = 0; i < l.count; ++i) {
            // record_of derives the extents from the cubes, so the comparison covers whole
            // records.
            EXPECT_EQ(rec(l, i), record_of(list[static_cast<std::size_t>(i)]))
                << "piece " << p << " record " << i;
        }
    }
}

// A piece four cubes long has 24 orientations shared equally among the three axes, so 8 of them
// run along x. Those cannot enter a box that is three cells wide, while y and z have room for
// four.
TEST(GenerateOrientations, PiecesTwoThreeElevenHaveEightWithXExtentFour) {
    for (int p = 0; p < 12; ++p) {
        const OrientationList l = orientations_of(p);
        int x4 = 0;
        int fitting = 0;
        for (int i = 0; i < l.count; ++i) {
            const ShapeRecord& r = rec(l, i);
            if (r.x_extent == 4) ++x4;
            if (r.x_extent <= 3) ++fitting;
            EXPECT_LE(r.x_extent, 4);
            EXPECT_LE(r.y_extent, 4) << "no orientation has a y extent above 4";
            EXPECT_LE(r.z_extent, 4) << "no orientation has a z extent above 5";
        }
        const bool long_piece = p == 2 || p == 3 || p == 11;
        EXPECT_EQ(x4, long_piece ? 8 : 0) << "piece " << p;
        EXPECT_EQ(fitting, ExpectedFitting[static_cast<std::size_t>(p)]) << "piece " << p;
    }
}

// Half of the 48 signed permutations are rotations and half are reflections. The tests below rely
// on this split, so it is checked on its own.
TEST(IndependentRotations, TwentyFourProperRotationMatrices) {
    EXPECT_EQ(signed_permutation_matrices(+1).size(), 24u);
    EXPECT_EQ(signed_permutation_matrices(-1).size(), 24u);
}

TEST(IndependentRotations, SameSetAsGenerateOrientations) {
    const std::vector<Matrix> proper = signed_permutation_matrices(+1);
    for (int p = 0; p < 12; ++p) {
        const std::set<std::uint64_t> expected =
            orbit(cubes_of(Catalogue[static_cast<std::size_t>(p)]), proper);
        const OrientationList l = orientations_of(p);
        // Comparing sets leaves the order aside; what is checked is that no orientation is missing
        // and none is extra.
        EXPECT_EQ(shape_set(l), expected) << "piece " << p;
        // Orbit-stabiliser: the count is 24 divided by the number of self-maps.
        int self_maps = 0;
        const Cubes c = cubes_of(Catalogue[static_cast<std::size_t>(p)]);
        for (const Matrix& m : proper) self_maps += apply(m, c) == c ? 1 : 0;
        // For piece 10 this is 3 records times 8 rotations that leave it unchanged; for piece 4 it
        // is 24 times 1.
        EXPECT_EQ(l.count * self_maps, 24) << "piece " << p;
    }
}

TEST(IndependentRotations, PieceEightsMirrorImageNeverAppears) {
    const Cubes c = cubes_of(Catalogue[8]);
    const std::vector<Matrix> improper = signed_permutation_matrices(-1);
    // A reflection cannot be undone by turning, so for a chiral piece this set must share nothing
    // with the generated records.
    const std::set<std::uint64_t> mirrors = orbit(c, improper);
    const OrientationList l = orientations_of(8);
    ASSERT_EQ(l.count, 12);
    // Piece 8 is chiral: its 12 mirror images are all distinct from its rotations.
    EXPECT_EQ(mirrors.size(), 12u);
    for (int i = 0; i < l.count; ++i) {
        EXPECT_EQ(mirrors.count(rec(l, i).shape_bits), 0u)
            << "record " << i << " is a mirror image";
    }
    // The plain mirror x -> -x in particular.
    const Cubes mirror = anchored([&] {
        // The negated x coordinates run below zero until anchored shifts the list back; only then
        // can it be encoded as bits.
        Cubes m;
        for (const Cube& q : c) m.push_back({-q[0], q[1], q[2]});
        return m;
    }());
    EXPECT_EQ(shape_set(l).count(bits_of(mirror)), 0u);
}

TEST(IndependentRotations, NoPieceGetsAnImproperImageOutsideItsOrbit) {
    // For every piece, each generated record is a proper rotation of the catalogue shape;
    // mirror images appear only where the piece is achiral (mirror equals a rotation).
    const std::vector<Matrix> proper = signed_permutation_matrices(+1);
    const std::vector<Matrix> improper = signed_permutation_matrices(-1);
    for (int p = 0; p < 12; ++p) {
        const Cubes c = cubes_of(Catalogue[static_cast<std::size_t>(p)]);
        const std::set<std::uint64_t> rotations = orbit(c, proper);
        const std::set<std::uint64_t> mirrors = orbit(c, improper);
        // If a shape equals one of its mirror images, rotating either gives the same set. Two
        // different sets therefore mean that no rotation turns the shape into its mirror image.
        const bool chiral = rotations != mirrors;
        EXPECT_EQ(chiral, p == 8) << "piece " << p;
        for (std::uint64_t b : shape_set(orientations_of(p)))
            EXPECT_EQ(rotations.count(b), 1u) << "piece " << p;
    }
}

} // namespace
} // namespace cubepack
