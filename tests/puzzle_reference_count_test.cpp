// The reference counter: puzzles counted by hand, published counts, and Burnside's lemma
// against orbits enumerated one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"
#include "support/reference_count.h"
#include "puzzle_support.h"

namespace cubepack::puzzle {
namespace {

using examples::read_example;
using examples::read_ok;

struct Known {
    std::string puzzle; // a file's text, or the name of an example
    std::uint64_t all;
    std::uint64_t orbits;
};

void expect_counts(const std::vector<Known>& cases) {
    for (const Known& k : cases) {
        const Puzzle p = examples::read_case(k.puzzle);
        const ReferenceCount c = reference_count(p);
        EXPECT_EQ(c.all, k.all) << k.puzzle;
        EXPECT_EQ(c.orbits, k.orbits) << k.puzzle;
        std::uint64_t sum = 0;
        for (const std::uint64_t f : c.fixed) sum += f;
        EXPECT_EQ(sum % c.fixed.size(), 0U) << "Burnside's sum divides by the group order";
    }
}

TEST(PuzzleReferenceCountTest, PuzzlesCountedByHand) {
    expect_counts({
        {"box 1 1 1\npiece M : 0,0,0\n", 1, 1},
        // Two dominoes in a square: side by side one way or the other, a quarter turn apart.
        {"box 2 2 1\npiece D 2 : 0,0,0 1,0,0\n", 2, 1},
        // A V leaves one corner of a square to the single cube: four packings, one turned.
        {"box 2 2 1\npiece V : 0,0,0 1,0,0 0,1,0\npiece M : 0,0,0\n", 4, 1},
        // Copies of two types in a row: the domino at either end (one packing turned) or in
        // the middle.
        {"box 4 1 1\npiece M 2 : 0,0,0\npiece D : 0,0,0 1,0,0\n", 3, 2},
        // The S leaves two cells that do not touch, so the domino never fits.
        {"box 3 2 1\npiece S : 0,0,0 1,0,0 1,1,0 2,1,0\npiece D : 0,0,0 1,0,0\n", 0, 0},
        // Three rows or three columns of straight pieces.
        {"box 3 3 1\npiece I 3 : 0,0,0 1,0,0 2,0,0\n", 2, 1},
        {"symmetric-3x3x1.txt", 8, 2},
    });
}

TEST(PuzzleReferenceCountTest, PackingsThatARotationLeavesUnchangedAreCountedAsFixed) {
    const Puzzle p = read_example("symmetric-3x3x1.txt");
    const std::vector<BoxRotation> group = rotation_group(p);
    const ReferenceCount c = reference_count(p);
    ASSERT_EQ(c.fixed.size(), group.size());
    for (std::size_t g = 0; g < group.size(); ++g) {
        const auto& m = group[g].rotation.m;
        // U lies along x or along y; only the half turns about those axes keep a packing.
        const bool half_turn_about_x_or_y =
            m[2][2] == -1 && ((m[0][0] == 1 && m[1][1] == -1) || (m[0][0] == -1 && m[1][1] == 1));
        const std::uint64_t expected = g == 0 ? 8 : half_turn_about_x_or_y ? 4 : 0;
        EXPECT_EQ(c.fixed[g], expected) << "group element " << g;
    }
}

TEST(PuzzleReferenceCountTest, DominoTilingsGiveThePublishedCounts) {
    // Domino tilings of 2 x 2 x n: 2, 9, 32, 121; of the 4 x 4 and 6 x 6 squares: 36, 6728.
    // The cube's nine are three with all dominoes parallel and six of two crossed layers: two
    // up to rotation. The other orbits come from the counter; enumeration checks them below.
    expect_counts({
        {"box 2 2 1\npiece D 2 : 0,0,0 1,0,0\n", 2, 1},
        {"box 2 2 2\npiece D 4 : 0,0,0 1,0,0\n", 9, 2},
        {"dominoes-2x2x3.txt", 32, 7},
        {"box 2 2 4\npiece D 8 : 0,0,0 1,0,0\n", 121, 26},
        {"box 4 4 1\npiece D 8 : 0,0,0 1,0,0\n", 36, 9},
        {"box 6 6 1\npiece D 18 : 0,0,0 1,0,0\n", 6728, 930},
    });
}

// A packing as its pieces, sorted: one value whatever order they were placed in.
using Packing = std::vector<std::pair<CellMask, std::size_t>>;

// Every packing, found another way than the counter's: all copies of the first type as rising
// runs of placements, then of the next type, and so on; a packing is kept when the target is
// full at the end.
void enumerate(const Puzzle& p, const std::vector<std::vector<CellMask>>& places, std::size_t type,
               int copies_left, std::size_t from, CellMask used, Packing& current,
               std::vector<Packing>& out) {
    if (type == places.size()) {
        if (used == p.target) {
            Packing sorted = current;
            std::sort(sorted.begin(), sorted.end());
            out.push_back(sorted);
        }
        return;
    }
    if (copies_left == 0) {
        const int next = type + 1 < places.size() ? p.pieces[type + 1].copies : 0;
        enumerate(p, places, type + 1, next, 0, used, current, out);
        return;
    }
    for (std::size_t i = from; i < places[type].size(); ++i) {
        const CellMask m = places[type][i];
        if ((m & used) != 0) continue;
        current.emplace_back(m, type);
        enumerate(p, places, type, copies_left - 1, i + 1, used | m, current, out);
        current.pop_back();
    }
}

TEST(PuzzleReferenceCountTest, BurnsideAgreesWithOrbitsEnumeratedOneByOne) {
    for (const std::string& text :
         {std::string("box 2 2 3\npiece D 6 : 0,0,0 1,0,0\n"),
          std::string("box 2 2 4\npiece D 8 : 0,0,0 1,0,0\n"),
          std::string("box 4 4 1\npiece D 8 : 0,0,0 1,0,0\n"),
          std::string("box 3 2 2\npiece V 4 : 0,0,0 1,0,0 0,1,0\n"),
          std::string("box 2 3 2\npiece V 2 : 0,0,0 1,0,0 0,1,0\npiece D 3 : 0,0,0 1,0,0\n"),
          std::string("shape 3 3 2\nxxx\nxxx\nxxx\n.x.\nxxx\n.x.\npiece T 2 : 0,0,0 1,0,0 "
                      "2,0,0 1,1,0\npiece V 2 : 0,0,0 1,0,0 0,1,0\n"),
          std::string("box 3 3 1\npiece U : 0,0,0 2,0,0 0,1,0 1,1,0 2,1,0\n"
                      "piece I : 0,0,0 1,0,0 2,0,0\npiece M : 0,0,0\n")}) {
        const Puzzle p = read_ok(text);
        std::vector<std::vector<CellMask>> places;
        for (const PieceType& t : p.pieces) places.push_back(placements(p.box, p.target, t.cubes));
        std::vector<Packing> packings;
        Packing current;
        enumerate(p, places, 0, p.pieces[0].copies, 0, 0, current, packings);

        const std::vector<BoxRotation> group = rotation_group(p);
        std::set<Packing> representatives;
        for (const Packing& packing : packings) {
            Packing least = packing;
            for (const BoxRotation& g : group) {
                Packing image;
                for (const auto& [cells, type] : packing)
                    image.emplace_back(rotate(g, cells), type);
                std::sort(image.begin(), image.end());
                least = std::min(least, image);
            }
            representatives.insert(least);
        }
        const ReferenceCount c = reference_count(p);
        EXPECT_EQ(c.all, packings.size()) << text;
        EXPECT_EQ(c.orbits, representatives.size()) << text;
        EXPECT_GT(c.all, 0U) << text;
    }
}

TEST(PuzzleReferenceCountTest, SmallExamplesGiveTheirKnownCounts) {
    expect_counts({
        // Published: 480 up to rotation; no packing is symmetric, so 480 * 24 in all.
        {"soma-3x3x3.txt", 11520, 480},
        {"pentominoes-3x20.txt", 8, 2},
        // Found by this counter, and checked by nothing else yet.
        {"tetracubes-2x4x4.txt", 11120, 1390},
        {"p-pentacubes-5x3x3.txt", 2448, 306},
        // Published: 240 up to rotation and reflection.
        {"soma-3x3x3-mirror.txt", 11520, 240},
    });
}

// The group each rule gives, found from the placements: reflections only where a mirror
// map moves a packing as no rotation does, turn-overs of one-sided pieces only for a set
// that is its own mirror image.
TEST(PuzzleReferenceCountTest, TheRulesGiveTheirGroups) {
    const std::string tetrominoes = "piece O : 0,0,0 1,0,0 0,1,0 1,1,0\n"
                                    "piece I : 0,0,0 1,0,0 2,0,0 3,0,0\n";
    const std::string l = "piece L : 0,0,0 1,0,0 2,0,0 2,1,0\n";
    const std::string j = "piece J : 0,0,0 1,0,0 2,0,0 0,1,0\n";
    const struct {
        std::string puzzle;
        std::size_t order;
        bool reflections;
    } cases[] = {
        {"soma-3x3x3-mirror.txt", 48, true},
        {"mirror packings\npentominoes-6x10.txt", 4, false},
        {"one-sided\nbox 4 4 1\n" + tetrominoes + l + j, 8, false},
        {"one-sided\nbox 4 4 1\n" + tetrominoes + "piece L 2 : 0,0,0 1,0,0 2,0,0 2,1,0\n", 4,
         false},
        {"one-sided\nmirror packings\nbox 4 4 1\n" + tetrominoes + l + j, 8, false},
        {"one-sided-pentominoes-3x30.txt", 4, false},
    };
    for (const auto& c : cases) {
        const Puzzle p = examples::read_case(c.puzzle);
        const std::vector<BoxRotation> group = rotation_group(p);
        EXPECT_EQ(group.size(), c.order) << c.puzzle;
        EXPECT_EQ(std::any_of(group.begin(), group.end(),
                              [](const BoxRotation& g) { return is_reflection(g.rotation); }),
                  c.reflections)
            << c.puzzle;
        // The counter finds the same group its own way, on the puzzles it counts at once.
        if (p.box.cells() > 16) continue;
        const ReferenceCount r = reference_count(p);
        EXPECT_EQ(r.fixed.size(), c.order) << c.puzzle;
        EXPECT_EQ(r.reflections, c.reflections) << c.puzzle;
    }
}

TEST(PuzzleReferenceCountTest, PentominoesGiveThePublishedCountsSlow) {
    expect_counts({
        {"pentominoes-6x10.txt", 2339 * 4, 2339},
        {"pentominoes-8x8-hole.txt", 65 * 8, 65},
    });
}

TEST(PuzzleReferenceCountTest, RuleExamplesGiveTheirCountsSlow) {
    expect_counts({
        // Found by this counter and the engine: A and B are two copies of one piece.
        {"soma-mirror-pieces-3x3x3.txt", 27024, 1126},
        // Published: the 18 one-sided pentominoes tile the 3 x 30 strip in 46 ways.
        {"one-sided-pentominoes-3x30.txt", 46 * 4, 46},
    });
}

} // namespace
} // namespace cubepack::puzzle
