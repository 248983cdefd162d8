// The example puzzles beyond 64 cells against their truths: the transfer matrix for the
// tilings, the reference counter where it is quick, each as the file's comments give it.
// tests/big_puzzles_test.cpp holds the engine to the same figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/puzzle_geometry.h"
#include "puzzle/reference_count.h"
#include "transfer_matrix.h"
#include "wide_example.h"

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
        if (d.all > 2000000) continue;
        const WideExample e = read_wide_example(d.file);
        const puzzle::ReferenceCount c = puzzle::reference_count(e.box, e.target, e.pieces);
        EXPECT_EQ(c.all, d.all) << d.file;
        EXPECT_EQ(c.orbits, d.orbits) << d.file;
    }
}

} // namespace
} // namespace cubepack::examples
