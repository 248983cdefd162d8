// Puzzle geometry: rotations, orientation counts against published figures, box rotation
// groups, placements against the engine's own, and the normal form and its hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pieces/pieces.h"
#include "pieces/placements.h"
#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"
#include "puzzle_support.h"
#include "test_support.h"

namespace cubepack::puzzle {
namespace {

using examples::read_example;
using examples::read_ok;

Rotation product(const Rotation& a, const Rotation& b) {
    Rotation r;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

TEST(PuzzleGeometryTest, TheRotationsAreTheTwentyFourProperOnesAndAGroup) {
    EXPECT_EQ(Rotations[0], (Rotation{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}));
    EXPECT_TRUE(std::is_permutation(TurnOrder.begin(), TurnOrder.end(), Rotations.begin()));
    EXPECT_EQ(TurnOrder[0], Rotations[0]);
    for (std::size_t i = 0; i < Rotations.size(); ++i) {
        const auto& m = Rotations[i].m;
        const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        EXPECT_EQ(det, 1) << i;
        for (std::size_t j = 0; j < Rotations.size(); ++j) {
            if (j != i) {
                EXPECT_NE(Rotations[i], Rotations[j]);
            }
            const Rotation p = product(Rotations[i], Rotations[j]);
            EXPECT_NE(std::find(Rotations.begin(), Rotations.end(), p), Rotations.end());
        }
    }
}

// The images of a flat piece under the eight symmetries of its plane: the fixed (2D) forms.
std::size_t plane_forms(std::span<const Cube> cubes) {
    std::set<std::vector<Cube>> forms;
    for (int swap = 0; swap < 2; ++swap)
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sy = -1; sy <= 1; sy += 2) {
                std::vector<Cube> image;
                for (const Cube& c : cubes) {
                    const int a = swap != 0 ? c.y : c.x;
                    const int b = swap != 0 ? c.x : c.y;
                    image.push_back({sx * a, sy * b, 0});
                }
                forms.insert(normalised(image));
            }
    return forms.size();
}

TEST(PuzzleGeometryTest, OrientationCountsMatchThePublishedFixedPolyominoesAndPolycubes) {
    // A flat piece in space lies in one of three planes, in each in its fixed forms; a
    // straight one lies in two planes at once. The twelve pentominoes have 63 fixed forms.
    const Puzzle pentominoes = read_example("pentominoes-6x10.txt");
    std::size_t fixed_forms = 0;
    std::size_t in_space = 0;
    for (const PieceType& p : pentominoes.pieces) {
        const std::size_t f = plane_forms(p.cubes);
        const bool straight = extents(p.cubes).y == 1;
        fixed_forms += f;
        in_space += orientations(p.cubes).size();
        EXPECT_EQ(orientations(p.cubes).size(), straight ? 3 : 3 * f) << p.name;
    }
    EXPECT_EQ(fixed_forms, 63U);
    EXPECT_EQ(in_space, 3U * 63U - 3U);

    // Fixed polycubes: 15 of three cubes and 86 of four. The tetracube file holds every
    // rotationally distinct one; the two of three cubes are the Soma V and a straight line.
    std::size_t tetracubes = 0;
    for (const PieceType& p : read_example("tetracubes-2x4x4.txt").pieces)
        tetracubes += orientations(p.cubes).size();
    EXPECT_EQ(tetracubes, 86U);
    const std::vector<Cube> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Cube> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(orientations(v).size() + orientations(line).size(), 15U);

    // 24 over the rotations that leave each Soma piece unchanged.
    const Puzzle soma = read_example("soma-3x3x3.txt");
    std::string counts;
    for (const PieceType& p : soma.pieces) {
        counts += p.name;
        counts += std::to_string(orientations(p.cubes).size());
        counts += ' ';
    }
    EXPECT_EQ(counts, "V12 L24 T12 Z12 A12 B12 P8 ");
    // A and B are mirror images: no rotation turns one into the other.
    EXPECT_NE(canonical_orientation(soma.pieces[4].cubes),
              canonical_orientation(soma.pieces[5].cubes));
}

std::vector<Cube> cubes_of(const ShapeRecord& r) {
    std::vector<Cube> cubes;
    for (int b = 0; b < 64; ++b)
        if ((r.shape_bits >> b & 1U) != 0) cubes.push_back({b % 4, b / 4 % 4, b / 16});
    return normalised(std::move(cubes));
}

// In TurnOrder, the orientations come one for one as the engine's quarter turns make them:
// the built-in job's search then goes the engine's way.
TEST(PuzzleGeometryTest, OrientationsStartWithThePieceAndMatchTheEngine) {
    for (std::size_t k = 0; k < Catalogue.size(); ++k) {
        const std::vector<Cube> cubes = cubes_of(Catalogue[k]);
        OrientationList list = orientation_list_of(static_cast<int>(k));
        generate_orientations(list);
        const std::vector<std::vector<Cube>> ours = orientations(cubes);
        EXPECT_EQ(ours.front(), cubes);
        EXPECT_EQ(static_cast<int>(ours.size()), list.count) << "piece " << k;
        std::vector<std::vector<Cube>> engine;
        for (int i = 0; i < list.count; ++i)
            engine.push_back(cubes_of(list.records[static_cast<std::size_t>(i)]));
        EXPECT_EQ(orientations(cubes, TurnOrder), engine) << "piece " << k;
    }
}

struct GroupCase {
    std::string target;
    int cells; // filled by as many single cubes
    std::size_t order;
};

TEST(PuzzleGeometryTest, GroupOrderFollowsTheEqualSidesAndTheShape) {
    const std::vector<GroupCase> cases{
        {"box 3 4 5", 60, 4},
        {"box 3 3 5", 45, 8},
        {"box 5 3 3", 45, 8},
        {"box 3 5 3", 45, 8},
        {"box 3 3 3", 27, 24},
        {"box 6 10 1", 60, 4},
        {"box 8 8 1", 64, 8},
        {"box 1 1 1", 1, 24},
        {"box 4 4 4", 64, 24},
        // The 8 x 8 square without its centre keeps all eight rotations of the flat box.
        {"shape 8 8 1\nxxxxxxxx\nxxxxxxxx\nxxxxxxxx\nxxx..xxx\nxxx..xxx\nxxxxxxxx\nxxxxxxxx\n"
         "xxxxxxxx",
         60, 8},
        // A 3 x 3 square without a corner keeps the half turn about its diagonal.
        {"shape 3 3 1\n.xx\nxxx\nxxx", 8, 2},
        // An L keeps nothing but the identity.
        {"shape 3 2 1\nxxx\nx..", 4, 1},
        // A 2 x 2 x 2 cube without one corner: the turns about the diagonal through it.
        {"shape 2 2 2\n.x\nxx\nxx\nxx", 7, 3},
    };
    for (const GroupCase& c : cases) {
        const Puzzle p = read_ok(c.target + "\npiece A " + std::to_string(c.cells) + " : 0,0,0\n");
        EXPECT_EQ(rotation_group(p).size(), c.order) << c.target;
    }
    EXPECT_EQ(rotation_group(read_example("pentominoes-8x8-hole.txt")).size(), 8U);
    EXPECT_EQ(rotation_group(read_example("builtin-3x4x5.txt")).size(), 4U);
    EXPECT_EQ(rotation_group(read_example("soma-3x3x3.txt")).size(), 24U);
}

TEST(PuzzleGeometryTest, BoxRotationsPermuteTheCellsAndAreClosed) {
    for (const BoxSize box :
         {BoxSize{3, 4, 5}, BoxSize{3, 3, 5}, BoxSize{4, 4, 4}, BoxSize{8, 8, 1}}) {
        const std::vector<BoxRotation> group = box_rotations(box);
        const CellMask all = all_cells(box.cells());
        EXPECT_EQ(group[0].rotation, Rotations[0]);
        for (const BoxRotation& g : group) {
            EXPECT_EQ(rotate(g, all), all);
            for (const BoxRotation& h : group) {
                // g after h is again in the group: compare by where it sends every cell.
                bool found = false;
                for (const BoxRotation& k : group) {
                    bool same = true;
                    for (int c = 0; c < box.cells(); ++c)
                        same = same && k.image[static_cast<std::size_t>(c)] ==
                                           g.image[h.image[static_cast<std::size_t>(c)]];
                    found = found || same;
                }
                EXPECT_TRUE(found);
            }
        }
    }
}

// The whole-box turns work a turn's cells out once for the box; turned_cell, cell by cell,
// is the reference, under every map of space and on boxes of unequal sides.
TEST(PuzzleGeometryTest, TurnedTargetsAndBoxMapsAgreeWithTurnedCell) {
    for (const BoxSize box : {BoxSize{2, 3, 4}, BoxSize{5, 1, 3}, BoxSize{3, 3, 3}}) {
        Puzzle puzzle;
        puzzle.box = box;
        for (int c = 0; c < box.cells(); c += 2) puzzle.target.set(c);
        puzzle.target.set(box.cells() - 1);
        for (const Rotation& r : OrthogonalMaps) {
            CellMask expected;
            puzzle.target.for_each([&](int c) { expected.set(turned_cell(r, box, c)); });
            EXPECT_EQ(turned_puzzle(puzzle, r).target, expected);
        }
        for (const BoxRotation& g : box_rotations(box))
            for (int c = 0; c < box.cells(); ++c)
                EXPECT_EQ(g.image[static_cast<std::size_t>(c)], turned_cell(g.rotation, box, c));
        const std::vector<int> cells = file_cells(puzzle);
        const Rotation turn = engine_turn(puzzle);
        for (int c = 0; c < box.cells(); ++c)
            EXPECT_EQ(turned_cell(turn, box, cells[static_cast<std::size_t>(c)]), c);
    }
}

TEST(PuzzleGeometryTest, OnTheBuiltInBoxTheGroupIsTheEnginesThreeHalfTurns) {
    const std::vector<BoxRotation> group = box_rotations({3, 4, 5});
    ASSERT_EQ(group.size(), 4U);
    test::SplitMix random{11};
    for (int i = 0; i < 200; ++i) {
        const CellMask s = random.next() & all_cells(60);
        std::set<CellMask> ours;
        for (const BoxRotation& g : group) ours.insert(rotate(g, s));
        const CellSet e = CellSet::from_bits(s.w[0]);
        const std::set<CellMask> engine{s, half_turn_about_x(e).bits(), half_turn_about_y(e).bits(),
                                        half_turn_about_z(e).bits()};
        EXPECT_EQ(ours, engine);
    }
}

TEST(PuzzleGeometryTest, BuiltInPlacementsAreTheEnginesAndItsSymmetryPieceQualifies) {
    const Puzzle p = read_example("builtin-3x4x5.txt");
    const std::vector<BoxRotation> group = rotation_group(p);
    for (std::size_t k = 0; k < Catalogue.size(); ++k) {
        OrientationList list = orientation_list_of(static_cast<int>(k));
        generate_orientations(list);
        auto buffer = std::make_unique<PlacementBuffer>();
        generate_placements(list, *buffer);
        std::set<CellMask> engine;
        for (std::size_t i = 0; !(*buffer)[i].empty(); ++i) engine.insert((*buffer)[i].bits());

        EXPECT_EQ(p.pieces[k].cubes, cubes_of(Catalogue[k])) << "piece " << k;
        const std::vector<CellMask> ours = placements(p.box, p.target, p.pieces[k].cubes);
        EXPECT_EQ(ours.size(), engine.size()) << "piece " << k;
        EXPECT_EQ(std::set<CellMask>(ours.begin(), ours.end()), engine) << "piece " << k;

        // A piece qualifies exactly when every class of its placements is a whole orbit.
        bool free_action = true;
        for (const CellMask m : ours) {
            std::set<CellMask> orbit;
            for (const BoxRotation& g : group) orbit.insert(rotate(g, m));
            free_action = free_action && orbit.size() == group.size();
        }
        EXPECT_EQ(qualifies_as_symmetry_piece(p, static_cast<int>(k)), free_action) << k;
    }
    EXPECT_TRUE(qualifies_as_symmetry_piece(p, SymmetryPiece));
    EXPECT_FALSE(qualifies_as_symmetry_piece(p, 10)) << "K has a placement a half turn keeps";
    EXPECT_FALSE(qualifies_as_symmetry_piece(read_ok("box 2 1 1\npiece A 2 : 0,0,0\n"), 0));
}

TEST(PuzzleGeometryTest, PlacementsStayInsideTheShape) {
    const Puzzle p = read_example("pentominoes-8x8-hole.txt");
    for (const PieceType& t : p.pieces)
        for (const CellMask m : placements(p.box, p.target, t.cubes)) {
            EXPECT_TRUE((m & ~p.target).empty());
            EXPECT_EQ(m.count(), 5);
        }
}

// One puzzle: a V, a domino and a straight piece in a 3 x 3 square with a corner left out.
const std::string Target = "shape 3 3 1\n.xx\nxxx\nxxx\n";
const std::string Pieces = "piece V : 0,0,0 1,0,0 0,1,0\npiece D : 0,0,0 1,0,0\n"
                           "piece I : 0,0,0 1,0,0 2,0,0\n";
const std::string Reference = Target + Pieces + "pivot I\n";

TEST(PuzzleGeometryTest, NormalFormIgnoresHowThePuzzleIsWritten) {
    const std::vector<std::string> same{
        // Comments, spaces, other names, another order, pieces moved and turned.
        "# the same\n  pivot q\n"
        "shape 3 3 1   # target\n.xx\n# row two\nxxx\n xxx \n"
        "piece q : 0,0,5 0,0,6 0,0,7\npiece 7 : 0,0,0 0,1,0 1,1,0\npiece d:9,9,9 9,9,8\n",
        // The pieces drawn in layers.
        Target + "piece V layers 2 2 1\nxx\n.x\npiece D layers 1 1 2\nx\nx\n"
                 "piece I layers 1 3 1\nx\nx\nx\npivot I\n",
        // The whole puzzle turned: another corner left out, the square stood on its side.
        "shape 3 3 1\nxxx\nxxx\nxx.\n" + Pieces + "pivot I\n",
        "shape 3 3 1\nxx.\nxxx\nxxx\n" + Pieces + "pivot I\n",
        "shape 1 3 3\nx\nx\n.\nx\nx\nx\nx\nx\nx\n" + Pieces + "pivot I\n",
        "shape 3 1 3\nxxx\nxxx\nxx.\n" + Pieces + "pivot I\n",
    };
    const Puzzle reference = read_ok(Reference);
    for (const std::string& text : same) {
        EXPECT_EQ(normal_form(read_ok(text)), normal_form(reference)) << text;
        EXPECT_EQ(puzzle_hash(read_ok(text)), puzzle_hash(reference));
    }
    // Pinned, so that a change of the form (and so of every fingerprint) is never silent. It
    // is written turned so that the corner left out is the last cell.
    EXPECT_EQ(normal_form(reference), "shape 3 3 1\nxxx\nxxx\nxx.\n"
                                      "piece A : 0,0,0 1,0,0\n"
                                      "piece B : 0,0,0 1,0,0 2,0,0\n"
                                      "piece C : 0,0,0 1,0,0 0,1,0\n"
                                      "pivot B\n");
    EXPECT_EQ(puzzle_hash(reference), fnv1a64(normal_form(reference)));
    EXPECT_EQ(normal_form(read_ok("shape 2 1 1\nxx\npiece A : 0,0,0 1,0,0\n")),
              normal_form(read_ok("box 2 1 1\npiece A : 0,0,0 1,0,0\n")));
    // One-sided pieces turn with the puzzle: the strip stood in the x-z plane, its pieces
    // drawn there, is the one drawn flat; rules are written in one order.
    const std::string flat =
        "one-sided\nmirror packings\nbox 4 5 1\n"
        "piece L : 0,0,0 1,0,0 2,0,0 2,1,0\npiece J : 0,0,0 1,0,0 2,0,0 0,1,0\n"
        "piece P : 0,0,0 1,0,0 0,1,0 1,1,0 0,2,0\n"
        "piece Q : 0,0,0 1,0,0 0,1,0 1,1,0 1,2,0\npiece D : 0,0,0 1,0,0\n";
    const std::string standing = "box 4 1 5\nmirror packings\n"
                                 "piece J : 0,0,0 1,0,0 2,0,0 0,0,1\n"
                                 "piece L : 0,0,0 1,0,0 2,0,0 2,0,1\none-sided\n"
                                 "piece P : 0,0,0 1,0,0 0,0,1 1,0,1 0,0,2\n"
                                 "piece Q : 0,0,0 1,0,0 0,0,1 1,0,1 1,0,2\npiece D : 0,0,0 0,0,1\n";
    EXPECT_EQ(normal_form(read_ok(standing)), normal_form(read_ok(flat)));
    EXPECT_EQ(normal_form(read_ok(flat)).substr(0, 36), "box 4 5 1\nmirror packings\none-sided\n");
    // A box in each order of its sides is one puzzle.
    const std::string box = normal_form(read_ok("box 3 4 5\npiece A 60 : 0,0,0\n"));
    for (const char* sides : {"3 5 4", "4 3 5", "4 5 3", "5 3 4", "5 4 3"})
        EXPECT_EQ(normal_form(read_ok("box " + std::string(sides) + "\npiece A 60 : 0,0,0\n")), box)
            << sides;
}

TEST(PuzzleGeometryTest, NormalFormTellsDifferentPuzzlesApart) {
    const std::string& pieces = Pieces;
    const std::vector<std::string> different{
        Reference,
        // An edge cell left out, not a corner.
        "shape 3 3 1\nx.x\nxxx\nxxx\n" + pieces + "pivot I\n",
        // No pivot chosen, another, and a symmetry piece chosen too.
        Target + pieces,
        Target + pieces + "pivot V\n",
        Target + pieces + "pivot I\nsymmetry D\n",
        // Two single cubes instead of the domino.
        Target + "piece V : 0,0,0 1,0,0 0,1,0\npiece M 2 : 0,0,0\npiece I : 0,0,0 1,0,0 2,0,0\n"
                 "pivot I\n",
        // Other boxes, and other pieces for the same box.
        "box 3 4 5\npiece A 60 : 0,0,0\n",
        "box 2 5 6\npiece A 60 : 0,0,0\n",
        "box 3 4 5\npiece A 30 : 0,0,0 1,0,0\n",
        "box 3 4 5\npiece A 58 : 0,0,0\npiece B : 0,0,0 1,0,0\n",
        // The rules: each changes what is counted, so each is another job.
        "mirror packings\n" + Target + pieces + "pivot I\n",
        "mirror pieces\n" + Target + pieces + "pivot I\n",
        "one-sided\n" + Target + pieces + "pivot I\n",
        "one-sided\nmirror packings\n" + Target + pieces + "pivot I\n",
    };
    std::set<std::uint64_t> hashes;
    std::set<std::string> forms;
    for (const std::string& text : different) {
        hashes.insert(puzzle_hash(read_ok(text)));
        forms.insert(normal_form(read_ok(text)));
    }
    EXPECT_EQ(forms.size(), different.size());
    EXPECT_EQ(hashes.size(), different.size());
}

TEST(PuzzleGeometryTest, NormalFormOfEveryExampleReadsBackToItself) {
    for (const char* name :
         {"builtin-3x4x5.txt", "soma-3x3x3.txt", "pentominoes-6x10.txt", "pentominoes-8x8-hole.txt",
          "pentominoes-3x20.txt", "pentominoes-3x4x5.txt", "tetracubes-2x4x4.txt",
          "dominoes-2x2x3.txt", "symmetric-3x3x1.txt", "soma-3x3x3-mirror.txt",
          "soma-mirror-pieces-3x3x3.txt", "one-sided-pentominoes-3x30.txt"}) {
        const Puzzle p = read_example(name);
        const std::string form = normal_form(p);
        const Puzzle again = read_ok(form);
        EXPECT_EQ(normal_form(again), form) << name;
        EXPECT_EQ(again.target, normalised_puzzle(p).target) << name;
        EXPECT_EQ(again.piece_count(), p.piece_count()) << name;
        EXPECT_EQ(again.rules, p.rules) << name;
        // Every example is filed in the engine's orientation already, the built-in puzzle's
        // file too, so that read from its file it is the built-in job: no cell moves.
        EXPECT_TRUE(std::ranges::is_sorted(file_cells(p))) << name;
        // The normalisation worked out at once gives what its parts give one by one.
        const Normalisation n = normalise(p);
        EXPECT_EQ(n.turn, engine_turn(p)) << name;
        EXPECT_EQ(n.order, normal_order(p)) << name;
        EXPECT_EQ(normal_form(n.puzzle), form) << name;
        EXPECT_EQ(file_cells(p, n.turn), file_cells(p)) << name;
    }
}

} // namespace
} // namespace cubepack::puzzle
