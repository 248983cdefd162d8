// cubepack on puzzles beyond 64 cells: the wide examples and boards that end on each side of
// a 64-bit word, counted by every method and several worker counts against the transfer
// matrix and the documented figures, and list output that check takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "child_process.h"
#include "puzzle/puzzle.h"
#include "support/reference_count.h"
#include "puzzle_support.h"
#include "transfer_matrix.h"
#include "wide_example.h"

namespace cubepack::test {
namespace {

using examples::Documented;
using puzzle::BoxSize;
using puzzle::Cube;
using transfer::Tile;
using transfer::TileCopies;

std::string example(const std::string& name) {
    return std::string(CUBEPACK_PUZZLES_DIR) + "/" + name;
}

struct Counted {
    std::uint64_t total = 0;
    std::string method;
};

Counted count(const std::string& puzzle, const std::vector<std::string>& options) {
    std::vector<std::string> args{"count", "--json", "--puzzle", puzzle};
    args.insert(args.end(), options.begin(), options.end());
    const ChildRun run = run_cubepack(args);
    EXPECT_EQ(run.status, 0) << puzzle << ": " << run.err;
    if (run.status != 0) return {};
    const nlohmann::json j = nlohmann::json::parse(run.out);
    return {j.at("total").get<std::uint64_t>(), j.at("method").get<std::string>()};
}

// Reduced on one worker and on three, by the method the puzzle takes (when one is given, that
// one), and every packing on two.
void expect_counts(const std::string& puzzle, std::uint64_t all, std::uint64_t orbits,
                   const std::string& method = "",
                   std::initializer_list<const char*> worker_counts = {"1", "3"}) {
    for (const char* workers : worker_counts) {
        const Counted reduced = count(puzzle, {"-j", workers});
        EXPECT_EQ(reduced.total, orbits) << puzzle << ", -j " << workers;
        EXPECT_NE(reduced.method, "all") << puzzle;
        if (!method.empty()) {
            EXPECT_EQ(reduced.method, method) << puzzle;
        }
    }
    const Counted every = count(puzzle, {"-j", "2", "--all"});
    EXPECT_EQ(every.total, all) << puzzle;
    EXPECT_EQ(every.method, "all") << puzzle;
}

struct Tiling {
    BoxSize box;
    std::vector<TileCopies> tiles;
    std::vector<Cube> holes;
};

// The tiling as a puzzle file, a shape when it has holes.
std::string puzzle_text(const Tiling& t) {
    const auto sides = [&] {
        return std::to_string(t.box.x) + ' ' + std::to_string(t.box.y) + ' ' +
               std::to_string(t.box.z) + '\n';
    };
    std::string text;
    if (t.holes.empty()) {
        text = "box " + sides();
    } else {
        text = "shape " + sides();
        std::string rows;
        for (int c = 0; c < t.box.cells(); ++c) {
            bool hole = false;
            for (const Cube& h : t.holes) hole = hole || t.box.cell(h) == c;
            rows += hole ? '.' : 'x';
            if ((c + 1) % t.box.x == 0) rows += '\n';
        }
        text += rows;
    }
    for (const TileCopies& tc : t.tiles) {
        const char name = tc.tile == Tile::Monomino   ? 'M'
                          : tc.tile == Tile::Domino   ? 'D'
                          : tc.tile == Tile::LTromino ? 'L'
                                                      : 'I';
        text += std::string("piece ") + name + ' ' + std::to_string(tc.copies) + " :";
        for (const Cube& c : transfer::tile_cubes(tc.tile))
            text +=
                ' ' + std::to_string(c.x) + ',' + std::to_string(c.y) + ',' + std::to_string(c.z);
        text += '\n';
    }
    return text;
}

std::string write_tiling(const Tiling& t, const char* what) {
    const std::string path = scratch_path(what);
    write_file(path, puzzle_text(t));
    return path;
}

std::vector<bool> target_of(const Tiling& t) {
    std::vector<bool> target(static_cast<std::size_t>(t.box.cells()), true);
    for (const Cube& h : t.holes) target[static_cast<std::size_t>(t.box.cell(h))] = false;
    return target;
}

// Boards that end just before, on and just after each word of 64 cells, up to 512 cells, in
// each axis, with a hole past the first word.
TEST(BigPuzzlesTest, BoardsAcrossEachWordBoundaryCountAsTheTransferMatrix) {
    const std::vector<Tiling> cases{
        {{2, 32, 1}, {{Tile::LTromino, 21}, {Tile::Monomino, 1}}, {}},
        {{5, 13, 1}, {{Tile::StraightTromino, 21}, {Tile::Monomino, 2}}, {}},
        {{3, 22, 1}, {{Tile::StraightTromino, 21}, {Tile::Monomino, 2}}, {{1, 21, 0}}},
        {{2, 64, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 2}}, {}},
        {{129, 1, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 3}}, {}},
        {{2, 65, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 3}}, {{0, 33, 0}}},
        {{2, 2, 33}, {{Tile::StraightTromino, 43}, {Tile::Monomino, 3}}, {}},
        {{1, 192, 1}, {{Tile::StraightTromino, 63}, {Tile::Monomino, 3}}, {}},
        {{1, 1, 257}, {{Tile::StraightTromino, 85}, {Tile::Monomino, 2}}, {}},
        {{2, 256, 1}, {{Tile::StraightTromino, 170}, {Tile::Monomino, 2}}, {}},
    };
    for (const Tiling& t : cases) {
        const transfer::TilingCount truth = transfer::count_tilings(t.box, target_of(t), t.tiles);
        ASSERT_GT(truth.all, 0U);
        expect_counts(write_tiling(t, "wide.txt"), truth.all, truth.orbits);
    }
}

// Every heptomino fits one place only, so they are put down first and the dominoes left,
// all copies, are counted by Burnside's lemma; the drawing has no rotation but the identity,
// so every method gives the same count.
TEST(BigPuzzlesTest, ManyTypesCountAsDocumented) {
    const Documented& d = examples::Heptominoes;
    expect_counts(example(d.file), d.all, d.orbits, "burnside");
}

TEST(BigPuzzlesTest, ListOfAWideBoardIsTakenByCheck) {
    const Tiling strip{{129, 1, 1}, {{Tile::StraightTromino, 42}, {Tile::Monomino, 3}}, {}};
    const transfer::TilingCount truth = transfer::count_tilings(strip.box, {}, strip.tiles);
    const std::string puzzle = write_tiling(strip, "strip.txt");
    const ChildRun list = run_cubepack({"list", "-j", "2", "--puzzle", puzzle});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = split_lines(list.out);
    ASSERT_EQ(lines.size(), truth.orbits);
    EXPECT_EQ(lines.front().size(), 129U);
    const ChildRun run = run_cubepack({"check", "--puzzle", puzzle}, with_stdin(list.out));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::to_string(truth.orbits) + " lines read: " +
                           std::to_string(truth.orbits) + " valid, 0 invalid, 0 duplicates\n");
    EXPECT_EQ(run.err, "");
}

// Pieces of five cubes in a box three thick every way: the search chooses its target cells
// (job/puzzle_job.h), on a board of two words, and lists packings that check takes.
TEST(BigPuzzlesTest, AThickBoxOfPentacubesCountsAndListsInTheChosenOrder) {
    const std::string text = "box 5 4 4\npiece Y 16 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n";
    const puzzle::ReferenceCount truth =
        puzzle::reference_count(puzzle::examples::read_ok(text));
    ASSERT_GT(truth.all, 0U);
    const std::string puzzle = scratch_path("thick.txt");
    write_file(puzzle, text);
    expect_counts(puzzle, truth.all, truth.orbits, "burnside", {"1"});
    const ChildRun list = run_cubepack({"list", "-j", "2", "--all", "--puzzle", puzzle});
    ASSERT_EQ(list.status, 0) << list.err;
    ASSERT_EQ(split_lines(list.out).size(), truth.all);
    const ChildRun run = run_cubepack({"check", "--all", "--puzzle", puzzle}, with_stdin(list.out));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(truth.all) + " lines read: " + std::to_string(truth.all) +
                           " valid, 0 invalid, 0 duplicates\n");
}

// Every type has copies: no symmetry piece, so the reduced count is Burnside's. One worker
// count is enough here: the boards across the word boundaries above run on one and on three.
TEST(BigPuzzlesTest, ExamplesCountAsDocumentedSlow) {
    for (const Documented& d : examples::Tilings)
        expect_counts(example(d.file), d.all, d.orbits, "burnside", {"2"});
}

TEST(BigPuzzlesTest, ListOfTheManyTypesIsTakenByCheckSlow) {
    const Documented& d = examples::Heptominoes;
    const ChildRun list = run_cubepack({"list", "-j", "2", "--puzzle", example(d.file)});
    ASSERT_EQ(list.status, 0) << list.err;
    const ChildRun run = run_cubepack({"check", "--puzzle", example(d.file)}, with_stdin(list.out));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::to_string(d.orbits) + " lines read: " + std::to_string(d.orbits) +
                           " valid, 0 invalid, 0 duplicates\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace cubepack::test
