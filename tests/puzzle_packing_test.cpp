// Packings of any puzzle: every packing that a search of its own finds is accepted and counted
// into the reference counter's orbits; bad lines give their reasons; identical copies are told
// apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "packing/layer_drawing.h"
#include "packing/puzzle_duplicates.h"
#include "packing/puzzle_packing.h"
#include "puzzle/builtin_puzzle.h"
#include "puzzle/piece_characters.h"
#include "puzzle/puzzle_geometry.h"
#include "support/reference_count.h"
#include "puzzle_support.h"

namespace cubepack::packing {
namespace {

using puzzle::CellMask;
using puzzle::Cube;
using puzzle::Puzzle;
using puzzle::examples::read_example;
using puzzle::examples::read_ok;

// Eight dominoes around the hole in the middle of a 3 x 3 square: a target with a hole and a
// piece with copies.
constexpr const char* Ring = "shape 3 3 1\nxxx\nx.x\nxxx\npiece I 4 : 0,0,0 1,0,0\n";

// Two pieces that are each other's mirror images, and single cubes.
constexpr const char* ChiralPair = "piece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
                                   "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\npiece M 4 : 0,0,0\n";

std::vector<Cube> sorted_from_origin(std::vector<Cube> cubes) {
    const auto low = [&](auto field) {
        int m = cubes.front().*field;
        for (const Cube& c : cubes) m = std::min(m, c.*field);
        return m;
    };
    const int x = low(&Cube::x);
    const int y = low(&Cube::y);
    const int z = low(&Cube::z);
    for (Cube& c : cubes) c = {c.x - x, c.y - y, c.z - z};
    std::sort(cubes.begin(), cubes.end());
    return cubes;
}

// Every packing of a puzzle as text, from a search that shares nothing with the rules: its
// orientations are what two quarter turns reach (and a mirror, under mirror pieces; one-sided
// pieces only the quarter turn about the box's thin axis), and each copy is placed with its
// first cube on the lowest empty cell, so that the copies of a type come in the order of
// their lowest cells as they are placed.
class BruteForce {
public:
    explicit BruteForce(const Puzzle& p)
        : puzzle_(p), characters_(puzzle::piece_characters(p)), used_(p.pieces.size(), 0) {
        for (const puzzle::PieceType& type : p.pieces) {
            std::set<std::vector<Cube>> seen{sorted_from_origin(type.cubes)};
            std::vector<std::vector<Cube>> todo(seen.begin(), seen.end());
            while (!todo.empty()) {
                const std::vector<Cube> shape = todo.back();
                todo.pop_back();
                std::vector<Cube> about_x;
                std::vector<Cube> about_y;
                std::vector<Cube> about_z;
                std::vector<Cube> mirrored;
                for (const Cube& c : shape) {
                    about_x.push_back({c.x, -c.z, c.y});
                    about_y.push_back({c.z, c.y, -c.x});
                    about_z.push_back({-c.y, c.x, c.z});
                    mirrored.push_back({-c.x, c.y, c.z});
                }
                std::vector<std::vector<Cube>*> turns{&about_x, &about_y};
                if (p.rules.mirror_pieces) turns.push_back(&mirrored);
                if (p.rules.one_sided)
                    turns = {p.box.z == 1 ? &about_z : p.box.y == 1 ? &about_y : &about_x};
                for (std::vector<Cube>* next : turns)
                    if (seen.insert(sorted_from_origin(*next)).second)
                        todo.push_back(sorted_from_origin(*next));
            }
            orientations_.emplace_back(seen.begin(), seen.end());
        }
    }

    std::vector<std::string> all() {
        text_.assign(static_cast<std::size_t>(puzzle_.box.cells()), '.');
        search(~puzzle_.target);
        return found_;
    }

private:
    void search(CellMask filled) {
        if (filled == ~CellMask{0}) {
            found_.push_back(text_);
            return;
        }
        const int empty = (~filled).lowest();
        const Cube at = puzzle_.box.cube(empty);
        for (std::size_t t = 0; t < orientations_.size(); ++t) {
            if (used_[t] == puzzle_.pieces[t].copies) continue;
            for (const std::vector<Cube>& shape : orientations_[t]) {
                CellMask cells;
                bool fits = true;
                for (const Cube& c : shape) {
                    const Cube p{c.x - shape[0].x + at.x, c.y - shape[0].y + at.y,
                                 c.z - shape[0].z + at.z};
                    fits =
                        fits && puzzle_.box.holds(p) && !filled.test(puzzle_.box.cell(p));
                    if (fits) cells.set(puzzle_.box.cell(p));
                }
                if (!fits) continue;
                const char ch = characters_[t][static_cast<std::size_t>(used_[t]++)];
                for (std::size_t c = 0; c < text_.size(); ++c)
                    if (cells.test(static_cast<int>(c))) text_[c] = ch;
                search(filled | cells);
                --used_[t];
            }
        }
    }

    Puzzle puzzle_;
    std::vector<std::string> characters_;
    std::vector<std::vector<std::vector<Cube>>> orientations_;
    std::vector<int> used_;
    std::string text_;
    std::vector<std::string> found_;
};

struct Example {
    std::string name;
    Puzzle puzzle;
};

TEST(PuzzlePacking, EveryPackingIsAcceptedAndTheDistinctOnesAreTheOrbits) {
    const std::vector<Example> examples{
        {"dominoes", read_example("dominoes-2x2x3.txt")},
        {"symmetric", read_example("symmetric-3x3x1.txt")},
        {"strip", read_example("pentominoes-3x20.txt")},
        {"soma", read_example("soma-3x3x3.txt")},
        {"tetracubes", read_example("tetracubes-2x4x4.txt")},
        {"ring", read_ok(Ring)},
        {"two types with copies",
         read_ok("box 4 2 1\npiece M 2 : 0,0,0\npiece D 3 : 0,0,0 1,0,0\n")},
        // The rules: a mirror map swaps A and B; A and B are copies of one type; one-sided
        // pieces whose set is its own mirror image, and one whose set is not.
        {"mirror packings", read_ok("mirror packings\nbox 2 2 3\n" + std::string(ChiralPair))},
        {"mirror pieces", read_ok("mirror pieces\nbox 2 2 3\n" + std::string(ChiralPair))},
        {"one-sided", read_ok("one-sided\nmirror packings\nbox 4 1 5\n"
                              "piece L : 0,0,0 1,0,0 2,0,0 2,0,1\n"
                              "piece J : 0,0,0 1,0,0 2,0,0 0,0,1\n"
                              "piece P : 0,0,0 1,0,0 0,0,1 1,0,1 0,0,2\n"
                              "piece Q : 0,0,0 1,0,0 0,0,1 1,0,1 1,0,2\n"
                              "piece D : 0,0,0 1,0,0\n")},
        {"one-sided, not its own mirror image",
         read_ok("one-sided\nbox 4 4 1\npiece L 2 : 0,0,0 1,0,0 2,0,0 2,1,0\n"
                 "piece O : 0,0,0 1,0,0 0,1,0 1,1,0\npiece I : 0,0,0 1,0,0 2,0,0 3,0,0\n")},
    };
    for (const Example& e : examples) {
        const puzzle::ReferenceCount truth = puzzle::reference_count(e.puzzle);
        const std::vector<std::string> texts = BruteForce(e.puzzle).all();
        ASSERT_EQ(texts.size(), truth.all) << e.name;
        const PuzzleRules rules(e.puzzle);
        PuzzleDuplicateFinder finder(rules);
        std::size_t repeats = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const PuzzleReading reading = rules.read_line(texts[i]);
            ASSERT_TRUE(reading.ok()) << e.name << ": " << texts[i] << ": " << reading.problem;
            EXPECT_EQ(rules.format(reading.packing), texts[i]);
            if (finder.add(reading.packing, {0, i + 1})) ++repeats;
            // Its turned copies, numbered anew, are packings as well.
            for (std::size_t g = 0; g < rules.group().size(); ++g) {
                const std::string turned = rules.format(rules.rotate(reading.packing, g));
                EXPECT_EQ(rules.read_line(turned).problem, "") << e.name << ": " << turned;
            }
        }
        EXPECT_EQ(finder.distinct(), truth.orbits) << e.name;
        EXPECT_EQ(repeats, truth.all - truth.orbits) << e.name;
    }
}

struct BadLine {
    const char* what;
    std::string line;
    std::string reason;
};

TEST(PuzzlePacking, BadLinesGiveTheirReason) {
    const PuzzleRules dominoes(read_example("dominoes-2x2x3.txt"));
    const std::vector<BadLine> domino_cases{
        {"copies swapped", "aaDDbbccddee",
         "copies of D out of order: D has its lowest cell at 2, a at 0; the copies are written "
         "D, a, b, ... in the order of their lowest cells"},
        {"unknown character", "DDaabbccddZe",
         "column 11: 'Z' where a piece letter D or a to e belongs"},
        {"a dot in a full box", "DDaabbccdd..",
         "column 11: '.' where a piece letter D or a to e belongs"},
        {"a copy missing", "DDaabbccddDD",
         "cell counts do not match the pieces: D covers 4 cells but has 2 cubes; e covers 0 "
         "cells but has 2 cubes"},
        {"copies apart", "DDabbaccddee",
         "piece a (copy 2 of D, cells 2,5) is not D turned any way (and 1 more piece misshapen)"},
        {"too short", "DDaabbccdd", "too short: 10 letters, a packing has 12"},
    };
    for (const BadLine& c : domino_cases)
        EXPECT_EQ(dominoes.read_line(c.line).problem, c.reason) << c.what;

    // The ring's valid packing is IIab.abcc.
    const PuzzleRules ring(read_ok(Ring));
    const std::vector<BadLine> ring_cases{
        {"a piece in the hole", "IIabIabcc",
         "column 5: 'I' on a cell outside the shape, where '.' belongs"},
        {"a dot on the shape", "II.b.abcc",
         "column 3: '.' on a cell of the shape, where a piece letter I or a to c belongs"},
        {"a dot past the end", "IIab.abcc.", "too long: 10 characters, a packing has 9"},
        {"a letter past the end", "IIab.abccX",
         "column 10: 'X' where a piece letter I or a to c belongs"},
        {"empty", "", "empty line"},
    };
    EXPECT_EQ(ring.read_line("IIab.abcc").problem, "");
    for (const BadLine& c : ring_cases)
        EXPECT_EQ(ring.read_line(c.line).problem, c.reason) << c.what;

    // The soma cube has A and B, each the other's mirror image: B's cells under A's name.
    const PuzzleRules soma(read_example("soma-3x3x3.txt"));
    const std::string good = BruteForce(read_example("soma-3x3x3.txt")).all().front();
    std::string swapped = good;
    for (char& c : swapped) c = c == 'A' ? 'B' : c == 'B' ? 'A' : c;
    EXPECT_NE(soma.read_line(swapped).problem.find(" is a mirror image of A, which no turn of it "
                                                   "gives (and 1 more piece misshapen)"),
              std::string::npos)
        << soma.read_line(swapped).problem;
    // Under mirror pieces the same line is a packing: A and B are copies of one piece, A and
    // a, written in the order of their lowest cells.
    const PuzzleRules mirrored(puzzle::examples::read_case("mirror pieces\nsoma-3x3x3.txt"));
    std::string copies = good;
    const std::size_t first = std::min(copies.find('A'), copies.find('B'));
    const char second_copy = copies[first] == 'A' ? 'B' : 'A';
    for (char& c : copies) c = c == 'A' || c == 'B' ? (c == second_copy ? 'a' : 'A') : c;
    EXPECT_EQ(mirrored.read_line(copies).problem, "");
    for (char& c : copies) c = c == 'a' ? 'A' : c == 'A' ? 'a' : c;
    EXPECT_EQ(mirrored.read_line(copies).problem.substr(0, 17), "copies of A out o");

    // One-sided, a piece turned over is refused though it is the piece's shape: L and J
    // cover a 4 x 2 box only with one of them turned over; two L do, one turned in the plane.
    const PuzzleRules two(read_ok("one-sided\nbox 4 2 1\npiece L 2 : 0,0,0 1,0,0 2,0,0 2,1,0\n"));
    EXPECT_EQ(two.read_line("LaaaLLLa").problem, "");
    const PuzzleRules pair(read_ok("one-sided\nbox 4 2 1\npiece L : 0,0,0 1,0,0 2,0,0 2,1,0\n"
                                   "piece J : 0,0,0 1,0,0 2,0,0 0,1,0\n"));
    EXPECT_EQ(pair.read_line("JLLLJJJL").problem,
              "piece J (cells 0,4,5,6) is J turned over, which a one-sided piece may not be");
}

TEST(PuzzlePacking, CharactersAreDescribedByRuns) {
    EXPECT_EQ(describe_characters("ABCDEFGHIJKL"), "A to L");
    EXPECT_EQ(describe_characters("ZYXWVUTPNLIF"), "F, I, L, N, P or T to Z");
    EXPECT_EQ(describe_characters("Dabcde"), "D or a to e");
    EXPECT_EQ(describe_characters("M"), "M");
    EXPECT_EQ(describe_characters("AB"), "A or B");
}

// The copies of a type in order of their lowest cells: the k-th character met, scanning the
// cells upwards, becomes the k-th of the type's characters.
std::string renumbered(const std::string& text, const std::string& characters) {
    std::string order;
    for (char c : text)
        if (c != '.' && order.find(c) == std::string::npos) order += c;
    std::string out = text;
    for (char& c : out)
        if (c != '.') c = characters[order.find(c)];
    return out;
}

// Two dominoes side by side are two pieces: each has its own character and colour, and a
// packing turned a quarter turn is found as such, its copies numbered anew.
TEST(PuzzlePacking, IdenticalCopiesThatTouchAreToldApart) {
    const PuzzleRules rules(read_example("dominoes-2x2x3.txt"));
    // D and c lie along x, a and b stand side by side along z, then d and e along x.
    const std::string first = "DDabccabddee";
    const PuzzleReading reading = rules.read_line(first);
    ASSERT_TRUE(reading.ok()) << reading.problem;

    const std::string drawing = draw_layers(view_of(rules, reading.packing), true);
    EXPECT_NE(drawing.find("\x1b[30;48;5;203mD\x1b[0m"), std::string::npos) << "D as the first";
    EXPECT_NE(drawing.find("\x1b[30;48;5;214ma\x1b[0m"), std::string::npos) << "a as the second";

    // (x, y, z) to (1 - y, x, z): x onto y.
    std::string turned(first.size(), '?');
    for (int c = 0; c < 12; ++c) {
        const int x = c % 2;
        const int y = c / 2 % 2;
        const int z = c / 4;
        turned[static_cast<std::size_t>((1 - y) + 2 * x + 4 * z)] =
            first[static_cast<std::size_t>(c)];
    }
    turned = renumbered(turned, "Dabcde");
    PuzzleDuplicateFinder finder(rules);
    EXPECT_FALSE(finder.add(reading.packing, {0, 1}));
    const PuzzleReading again = rules.read_line(turned);
    ASSERT_TRUE(again.ok()) << turned << ": " << again.problem;
    const auto repeat = finder.add(again.packing, {0, 2});
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->how, "turned a quarter turn about z (x onto y)");
}

} // namespace
} // namespace cubepack::packing
