// The transfer-matrix tiling counter against published figures; the reference counter against
// it on boards beyond 64 cells, across each boundary of 64-bit words; and the example puzzles
// beyond 64 cells against both, each as the file's comments give it
// (tests/big_puzzles_test.cpp holds the engine to the same figures).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle/puzzle_geometry.h"
#include "support/reference_count.h"
#include "transfer_matrix.h"
#include "wide_example.h"

namespace cubepack::transfer {
namespace {

using puzzle::BoxSize;
using puzzle::Cube;

std::uint64_t tilings(BoxSize box, const std::vector<TileCopies>& tiles) {
    return count_tilings(box, {}, tiles).all;
}

// The whole box but the cells given.
std::vector<bool> without(BoxSize box, const std::vector<Cube>& holes) {
    std::vector<bool> target(static_cast<std::size_t>(box.cells()), true);
    for (const Cube& c : holes) target[static_cast<std::size_t>(box.cell(c))] = false;
    return target;
}

TEST(TransferMatrixTest, DominoTilingsGiveThePublishedCounts) {
    // 2 x n: the Fibonacci numbers, up to the last that 64 bits hold (2 x 92, F(93)).
    std::uint64_t previous = 1;
    std::uint64_t current = 1; // F(1), F(2)
    for (int n = 1; n <= 92; ++n) {
        EXPECT_EQ(tilings({2, n, 1}, {{Tile::Domino, n}}), current) << "2 x " << n;
        const std::uint64_t next = previous + current;
        previous = current;
        current = next;
    }
    // 3 x 2k: 3, 11, 41, ..., each four times the last less the one before.
    std::uint64_t before = 1;
    std::uint64_t last = 3;
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(tilings({3, 2 * k, 1}, {{Tile::Domino, 3 * k}}), last) << "3 x " << 2 * k;
        const std::uint64_t next = 4 * last - before;
        before = last;
        last = next;
    }
    struct Case {
        BoxSize box;
        std::uint64_t count;
    };
    for (const Case& c : {Case{{4, 5, 1}, 95}, Case{{4, 6, 1}, 281}, Case{{4, 9, 1}, 6336},
                          Case{{6, 6, 1}, 6728}, Case{{8, 8, 1}, 12988816}, Case{{2, 2, 3}, 32},
                          Case{{2, 2, 5}, 450}, Case{{2, 2, 8}, 23409}})
        EXPECT_EQ(tilings(c.box, {{Tile::Domino, c.box.cells() / 2}}), c.count)
            << c.box.x << " x " << c.box.y << " x " << c.box.z;
}

TEST(TransferMatrixTest, TrominoTilingsGiveTheirKnownCounts) {
    // Straight trominoes in 3 x n: a(n) = a(n - 1) + a(n - 3), from 1, 1, 1.
    std::vector<std::uint64_t> a{1, 1, 1};
    for (int n = 3; n <= 60; ++n) a.push_back(a[a.size() - 1] + a[a.size() - 3]);
    for (int n = 1; n <= 60; ++n)
        EXPECT_EQ(tilings({3, n, 1}, {{Tile::StraightTromino, n}}), a[static_cast<std::size_t>(n)])
            << "3 x " << n;
    // L trominoes in 2 x n: only in 2 x 3 blocks, each of them two ways.
    for (int n = 1; n <= 66; ++n) {
        const std::uint64_t expected = n % 3 == 0 ? std::uint64_t{1} << (n / 3) : 0;
        EXPECT_EQ(tilings({2, n, 1}, {{Tile::LTromino, 2 * n / 3}}), expected) << "2 x " << n;
    }
    // Straight trominoes in 2 x 2 x 33 lie along the long side, four columns of eleven; with
    // three of them swapped for monominoes, those three share one column: 4 * C(13, 3).
    EXPECT_EQ(tilings({2, 2, 33}, {{Tile::StraightTromino, 44}}), 1U);
    EXPECT_EQ(tilings({2, 2, 33}, {{Tile::StraightTromino, 43}, {Tile::Monomino, 3}}), 4U * 286);
}

TEST(TransferMatrixTest, RefusesACountBeyond64Bits) {
    EXPECT_THROW(tilings({2, 93, 1}, {{Tile::Domino, 93}}), std::overflow_error);
}

struct Tiling {
    BoxSize box;
    std::vector<TileCopies> tiles;
    std::vector<Cube> holes;
};

// The reference counter on the same tiling problem, through its wide entry point.
puzzle::ReferenceCount reference(const Tiling& t) {
    const std::vector<bool> target = without(t.box, t.holes);
    std::vector<Cube> cells;
    for (int c = 0; c < t.box.cells(); ++c)
        if (target[static_cast<std::size_t>(c)]) cells.push_back(t.box.cube(c));
    std::vector<puzzle::ReferencePiece> pieces;
    for (const TileCopies& tc : t.tiles) pieces.push_back({tile_cubes(tc.tile), tc.copies});
    return puzzle::reference_count(t.box, cells, pieces);
}

void expect_agreement(const std::vector<Tiling>& cases) {
    for (const Tiling& t : cases) {
        const std::string name = std::to_string(t.box.x) + " x " + std::to_string(t.box.y) + " x " +
                                 std::to_string(t.box.z) + ", " + std::to_string(t.holes.size()) +
                                 " holes";
        const TilingCount truth = count_tilings(t.box, without(t.box, t.holes), t.tiles);
        const puzzle::ReferenceCount c = reference(t);
        EXPECT_GT(truth.all, 0U) << name;
        EXPECT_EQ(c.all, truth.all) << name;
        EXPECT_EQ(c.orbits, truth.orbits) << name;
        ASSERT_EQ(c.fixed.size(), truth.fixed.size()) << name;
        for (std::size_t g = 0; g < c.fixed.size(); ++g)
            EXPECT_EQ(c.fixed[g], truth.fixed[g].second) << name << ", rotation " << g;
    }
}

TEST(TransferMatrixTest, AgreesWithTheReferenceCounterOnEveryRotation) {
    // Boards with every kind of group, and L trominoes standing in all three planes.
    expect_agreement({
        {{4, 4, 1}, {{Tile::Domino, 8}}, {}},
        {{6, 6, 1}, {{Tile::Domino, 18}}, {}},
        {{2, 2, 4}, {{Tile::Domino, 8}}, {}},
        {{3, 3, 3}, {{Tile::StraightTromino, 9}}, {}},
        {{2, 3, 3}, {{Tile::LTromino, 6}}, {}},
        {{2, 2, 6}, {{Tile::LTromino, 6}, {Tile::StraightTromino, 2}}, {}},
        {{3, 3, 4}, {{Tile::StraightTromino, 10}, {Tile::LTromino, 1}, {Tile::Monomino, 3}}, {}},
        {{3, 3, 7}, {{Tile::StraightTromino, 20}, {Tile::Monomino, 2}}, {{1, 1, 3}}},
        {{5, 5, 1}, {{Tile::Domino, 12}}, {{2, 2, 0}}},
        {{2, 9, 1}, {{Tile::LTromino, 6}}, {}},
    });
}

// Boards of 64, 65, 66, 128, 129 and 132 cells: the reference counter keeps no 64-bit set,
// and a board that ends just past a word, or a piece that lies across one, must count alike.
TEST(ReferenceCountTest, AgreesWithTheTransferMatrixBeyond64Cells) {
    expect_agreement({
        {{2, 32, 1}, {{Tile::LTromino, 21}, {Tile::Monomino, 1}}, {}},
        {{3, 22, 1}, {{Tile::StraightTromino, 21}, {Tile::Monomino, 2}}, {{1, 21, 0}}},
        {{2, 3, 11}, {{Tile::StraightTromino, 22}}, {}},
        {{2, 64, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 2}}, {}},
        {{129, 1, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 3}}, {}},
        {{2, 65, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 3}}, {{0, 33, 0}}},
        {{2, 2, 33}, {{Tile::StraightTromino, 43}, {Tile::Monomino, 3}}, {}},
    });
}

} // namespace
} // namespace cubepack::transfer

namespace cubepack::examples {
namespace {

using transfer::Tile;
using transfer::TileCopies;

// The tile of that form, in any orientation.
std::optional<Tile> tile_of(const std::vector<puzzle::Cube>& cubes) {
    for (const Tile t : {Tile::Monomino, Tile::Domino, Tile::StraightTromino, Tile::LTromino})
        if (puzzle::canonical_orientation(cubes) ==
            puzzle::canonical_orientation(transfer::tile_cubes(t)))
            return t;
    return std::nullopt;
}

std::vector<bool> target_of(const WideExample& e) {
    std::vector<bool> target(static_cast<std::size_t>(e.box.cells()), false);
    for (const puzzle::Cube& c : e.target) target[static_cast<std::size_t>(e.box.cell(c))] = true;
    return target;
}

TEST(WideExamplesTest, TilingsGiveTheirDocumentedCountsByTheTransferMatrix) {
    for (const Documented& d : Tilings) {
        const WideExample e = read_wide_example(d.file);
        EXPECT_GT(e.target.size(), 64U) << d.file;
        std::vector<TileCopies> tiles;
        for (const puzzle::ReferencePiece& p : e.pieces) {
            const std::optional<Tile> t = tile_of(p.cubes);
            ASSERT_TRUE(t) << d.file << ": a piece that is no tile";
            tiles.push_back({*t, p.copies});
        }
        const transfer::TilingCount c = transfer::count_tilings(e.box, target_of(e), tiles);
        EXPECT_EQ(c.all, d.all) << d.file;
        EXPECT_EQ(c.orbits, d.orbits) << d.file;
    }
}

TEST(WideExamplesTest, ManyTypesGiveTheirDocumentedCountByTheReferenceCounter) {
    const WideExample e = read_wide_example(Heptominoes.file);
    EXPECT_EQ(e.target.size(), 195U);
    EXPECT_EQ(e.pieces.size(), 22U);
    const puzzle::ReferenceCount c = puzzle::reference_count(e.box, e.target, e.pieces);
    EXPECT_EQ(c.all, Heptominoes.all);
    EXPECT_EQ(c.orbits, Heptominoes.orbits);
}

// The reference counter on the tilings, a million packings each and more: seconds, not
// milliseconds.
TEST(WideExamplesTest, TilingsGiveTheirDocumentedCountsByTheReferenceCounterSlow) {
    for (const Documented& d : Tilings) {
        if (d.all > 1300000) continue; // the two smallest: the transfer matrix checks them all
        const WideExample e = read_wide_example(d.file);
        const puzzle::ReferenceCount c = puzzle::reference_count(e.box, e.target, e.pieces);
        EXPECT_EQ(c.all, d.all) << d.file;
        EXPECT_EQ(c.orbits, d.orbits) << d.file;
    }
}

} // namespace
} // namespace cubepack::examples
