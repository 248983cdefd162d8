// The engine on puzzle files: every count against the plain reference counter, each method.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "job/packing_job.h"
#include "job/puzzle_job.h"
#include "puzzle/puzzle_geometry.h"
#include "support/reference_count.h"
#include "puzzle_support.h"

namespace cubepack {
namespace {

using puzzle::examples::read_case;
using puzzle::examples::read_example;
using puzzle::examples::read_ok;

CountRun count(const puzzle::Puzzle& p, bool all, int workers = 1,
               JobScope::Directions directions = JobScope::Directions::Rule,
               bool count_pieces = false,
               JobScope::Targets targets = JobScope::Targets::Rule) {
    JobScope scope;
    scope.puzzle = &p;
    scope.all = all;
    scope.directions = directions;
    scope.count_pieces = count_pieces;
    scope.targets = targets;
    PoolOptions pool;
    pool.workers = workers;
    return count_packings(pool, scope);
}

struct Case {
    std::string puzzle; // a file's text, or the name of an example
    CountMethod method; // what the automatic choice should come to
};

// Small puzzles that take each path: a symmetry piece, the classes at a kept cell, Burnside's
// lemma when neither qualifies (copies, or a placement that a rotation keeps), holes in the shape, boxes of
// one word and of two, one-cell pieces (no hole patterns), no pivot at all.
const std::vector<Case> Cases{
    // Every rotation keeps the cube where it is, and a diagonal half turn keeps a V.
    {"box 1 1 1\npiece M : 0,0,0\n", CountMethod::Burnside},
    {"box 2 2 1\npiece V : 0,0,0 1,0,0 0,1,0\npiece M : 0,0,0\n", CountMethod::Burnside},
    {"box 4 1 1\npiece M 2 : 0,0,0\npiece D : 0,0,0 1,0,0\n", CountMethod::Burnside},
    {"box 3 2 1\npiece S : 0,0,0 1,0,0 1,1,0 2,1,0\npiece D : 0,0,0 1,0,0\n",
     CountMethod::Burnside},
    {"box 3 3 1\npiece I 3 : 0,0,0 1,0,0 2,0,0\n", CountMethod::Burnside},
    {"box 2 2 4\npiece D 8 : 0,0,0 1,0,0\n", CountMethod::Burnside},
    {"box 6 6 1\npiece D 18 : 0,0,0 1,0,0\n", CountMethod::Burnside},
    {"box 2 3 2\npiece V 2 : 0,0,0 1,0,0 0,1,0\npiece D 3 : 0,0,0 1,0,0\n", CountMethod::Burnside},
    {"shape 3 3 2\nxxx\nxxx\nxxx\n.x.\nxxx\n.x.\npiece T 2 : 0,0,0 1,0,0 2,0,0 1,1,0\n"
     "piece V 2 : 0,0,0 1,0,0 0,1,0\n",
     CountMethod::Burnside},
    {"symmetric-3x3x1.txt", CountMethod::Burnside},
    // Boards of two words and of four: a cube among dominoes in a row, on an even cell; the
    // half turns keep the middle one of 65 and no packing of 131.
    {"box 1 1 65\npiece D 32 : 0,0,0 1,0,0\npiece M : 0,0,0\n", CountMethod::Burnside},
    {"box 1 1 131\npiece D 65 : 0,0,0 1,0,0\npiece M : 0,0,0\n", CountMethod::Burnside},
    // Trominoes and single cubes in a box three across, large enough for the memo of
    // late-stage completions (its plain counts only: all and the symmetry piece's), where
    // the boards of the top layers come back by many paths.
    {"box 3 3 4\npiece I 11 : 0,0,0 1,0,0 2,0,0\npiece M 3 : 0,0,0\n", CountMethod::Burnside},
    {"box 3 3 4\npiece I 10 : 0,0,0 1,0,0 2,0,0\npiece L : 0,0,0 1,0,0 0,1,0\n"
     "piece M 3 : 0,0,0\n",
     CountMethod::PieceClasses},
    // Large enough for the searches of the packings each element keeps (Burnside's identity
    // through the memo): with mirror maps; a chiral piece of one copy whose image under a
    // mirror map is itself (mirror pieces); dominoes with many kept packings; trominoes on a
    // board of two words.
    {"mirror packings\nbox 3 3 4\npiece I 11 : 0,0,0 1,0,0 2,0,0\npiece M 3 : 0,0,0\n",
     CountMethod::Burnside},
    {"mirror pieces\nmirror packings\nbox 3 3 4\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
     "piece I 10 : 0,0,0 1,0,0 2,0,0\npiece M 2 : 0,0,0\n",
     CountMethod::Burnside},
    {"box 2 2 9\npiece D 18 : 0,0,0 1,0,0\n", CountMethod::Burnside},
    {"box 2 3 11\npiece I 22 : 0,0,0 1,0,0 2,0,0\n", CountMethod::Burnside},
    // Few packings beside the search's dead ends: a thread turns to the one search of every
    // packing after its first parts.
    {"box 4 4 4\npiece T 16 : 0,0,0 1,0,0 2,0,0 1,1,0\n", CountMethod::Burnside},
    // Every type has copies, and every rotation keeps the box's middle cell, where no rotation
    // but the identity keeps a placement: the classes there, of one type and of two. Counted
    // up to reflection as well, the mirror in the middle layer keeps a flat P lying in it.
    {"box 5 3 3\npiece P 9 : 0,0,0 1,0,0 0,1,0 1,1,0 0,2,0\n", CountMethod::CellClasses},
    {"box 5 3 3\npiece P 5 : 0,0,0 1,0,0 0,1,0 1,1,0 0,2,0\n"
     "piece Y 4 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n",
     CountMethod::CellClasses},
    {"mirror packings\nbox 5 3 3\npiece P 9 : 0,0,0 1,0,0 0,1,0 1,1,0 0,2,0\n",
     CountMethod::Burnside},
    {"dominoes-2x2x3.txt", CountMethod::Burnside},
    {"soma-3x3x3.txt", CountMethod::PieceClasses},
    {"pentominoes-3x20.txt", CountMethod::PieceClasses},
    {"pentominoes-8x8-hole.txt", CountMethod::PieceClasses},
    {"tetracubes-2x4x4.txt", CountMethod::PieceClasses},
    // The rules. Up to reflection: a chiral pair, which a mirror map swaps, with copies beside
    // it; a flat set, where a mirror map moves cells as a rotation does.
    {"mirror packings\nbox 2 2 3\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
     "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\npiece M 4 : 0,0,0\n",
     CountMethod::Burnside},
    {"mirror packings\nbox 3 4 1\npiece L 2 : 0,0,0 1,0,0 2,0,0 0,1,0\n"
     "piece V : 0,0,0 1,0,0 0,1,0\npiece M : 0,0,0\n",
     CountMethod::PieceClasses},
    // Mirrored pieces: a chiral pair becomes two copies of one type; a chiral piece alone;
    // with packings counted up to reflection as well.
    {"mirror pieces\nbox 2 2 3\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
     "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\npiece M 4 : 0,0,0\n",
     CountMethod::Burnside},
    {"mirror pieces\nbox 2 2 2\npiece A 2 : 0,0,0 1,0,0 0,1,0 0,1,1\n", CountMethod::Burnside},
    {"mirror pieces\nmirror packings\nbox 2 2 3\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
     "piece Y : 0,0,0 1,0,0 2,0,0 1,1,0\npiece M 4 : 0,0,0\n",
     CountMethod::PieceClasses},
    // One-sided: a set that is its own mirror image (the turn-overs count), the same square
    // with one that is not (the turns in the plane only), a shape, and a set standing in
    // the x-z plane counted up to reflection too.
    {"one-sided\nbox 4 4 1\npiece L : 0,0,0 1,0,0 2,0,0 2,1,0\n"
     "piece J : 0,0,0 1,0,0 2,0,0 0,1,0\npiece O : 0,0,0 1,0,0 0,1,0 1,1,0\n"
     "piece I : 0,0,0 1,0,0 2,0,0 3,0,0\n",
     CountMethod::Burnside},
    {"one-sided\nbox 4 4 1\npiece L 2 : 0,0,0 1,0,0 2,0,0 2,1,0\n"
     "piece O : 0,0,0 1,0,0 0,1,0 1,1,0\npiece I : 0,0,0 1,0,0 2,0,0 3,0,0\n",
     CountMethod::PieceClasses},
    {"one-sided\nbox 5 3 1\npiece L : 0,0,0 1,0,0 2,0,0 2,1,0\n"
     "piece S : 0,0,0 1,0,0 1,1,0 2,1,0\npiece V : 0,0,0 1,0,0 0,1,0\npiece D : 0,0,0 1,0,0\n"
     "piece M 2 : 0,0,0\n",
     CountMethod::PieceClasses},
    {"one-sided\nshape 4 1 4\nxxxx\nxxxx\nxxxx\nxx.x\n"
     "piece L : 0,0,0 1,0,0 2,0,0 2,0,1\npiece J : 0,0,0 1,0,0 2,0,0 0,0,1\n"
     "piece P : 0,0,0 1,0,0 0,0,1 1,0,1 0,0,2\npiece M 2 : 0,0,0\n",
     CountMethod::PieceClasses},
    {"one-sided\nmirror packings\nbox 4 1 5\npiece L : 0,0,0 1,0,0 2,0,0 2,0,1\n"
     "piece J : 0,0,0 1,0,0 2,0,0 0,0,1\npiece P : 0,0,0 1,0,0 0,0,1 1,0,1 0,0,2\n"
     "piece Q : 0,0,0 1,0,0 0,0,1 1,0,1 1,0,2\npiece D : 0,0,0 1,0,0\n",
     CountMethod::Burnside},
};

// Each item searched the way the rule says, and every item ascending and every item
// descending: the direction changes how a packing is found, never which.
TEST(PuzzleEngineTest, CountsMatchTheReferenceCounterByEveryMethod) {
    using enum JobScope::Directions;
    for (const Case& c : Cases) {
        const puzzle::Puzzle p = read_case(c.puzzle);
        const puzzle::ReferenceCount truth = puzzle::reference_count(p);
        // The job counts the puzzle turned into the engine's orientation: its group's rotations
        // are those of the turned box, in their order.
        const std::vector<std::uint64_t> fixed =
            puzzle::reference_count(puzzle::normalised_puzzle(p)).fixed;
        for (const JobScope::Directions directions : {Rule, Ascending, Descending}) {
            SCOPED_TRACE(c.puzzle + ", directions " + std::to_string(static_cast<int>(directions)));
            const CountRun reduced = count(p, false, 1, directions);
            EXPECT_EQ(reduced.method, c.method);
            EXPECT_EQ(reduced.total, truth.orbits);
            EXPECT_EQ(reduced.group_order, truth.fixed.size());
            if (reduced.method == CountMethod::Burnside) {
                EXPECT_EQ(reduced.fixed, fixed);
            }
            const CountRun all = count(p, true, 1, directions);
            EXPECT_EQ(all.method, CountMethod::All);
            EXPECT_EQ(all.total, truth.all);
        }
    }
}

// The search that counts the pieces left, which puzzles of many types take, on the puzzles
// whose graph fits: the same counts by every method, on one worker and on three.
TEST(PuzzleEngineTest, CountingThePiecesLeftGivesTheGraphsCounts) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.puzzle);
        const puzzle::Puzzle p = read_case(c.puzzle);
        const puzzle::ReferenceCount truth = puzzle::reference_count(p);
        const CountRun reduced = count(p, false, 1, JobScope::Directions::Rule, true);
        EXPECT_EQ(reduced.method, c.method);
        EXPECT_EQ(reduced.total, truth.orbits);
        EXPECT_EQ(count(p, true, 3, JobScope::Directions::Rule, true).total, truth.all);
    }
}

bool steps_away_from_target(const PackingJob& job, const WorkPart& part);

// The search that chooses its target cell, on every case and in both forms of the pieces
// left, and on the kind of puzzle the probe gives it to (pieces of five cubes in a box three
// thick every way).
TEST(PuzzleEngineTest, ChoosingTheTargetCellGivesTheReferenceCounts) {
    std::vector<std::string> puzzles;
    for (const Case& c : Cases) puzzles.push_back(c.puzzle);
    const std::string thick = "box 3 4 5\npiece Y 12 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n";
    puzzles.push_back(thick);
    for (const std::string& text : puzzles) {
        SCOPED_TRACE(text);
        const puzzle::Puzzle p = read_case(text);
        const puzzle::ReferenceCount truth = puzzle::reference_count(p);
        for (const bool count_pieces : {false, true}) {
            const auto targets = JobScope::Targets::FewestFits;
            EXPECT_EQ(count(p, false, 1, JobScope::Directions::Rule, count_pieces, targets).total,
                      truth.orbits);
            EXPECT_EQ(count(p, true, 3, JobScope::Directions::Rule, count_pieces, targets).total,
                      truth.all);
        }
    }
    EXPECT_EQ(puzzle::reference_count(read_ok(thick)).all, 52U);
    // Split as finely as it goes, such a job with a piece of one copy branches on the cell
    // with the fewest places wherever it lies: some step puts its piece away from the
    // target (below the pivot's item only the Y's are left, of which none is a last copy
    // that a step could put anywhere), and the parts still add up to the reference counts.
    // Boards of 32 cells or fewer are never split.
    const std::string with_one = "box 3 4 5\npiece Y 11 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n"
                                 "piece Q : 0,0,0 1,0,0 0,1,0 1,1,0 0,0,1\n";
    for (const std::string& text : {with_one, std::string("pentominoes-3x20.txt")}) {
        SCOPED_TRACE(text);
        const puzzle::Puzzle fine = read_case(text);
        const puzzle::ReferenceCount truth = puzzle::reference_count(fine);
        for (const bool all : {false, true}) {
            JobScope scope;
            scope.puzzle = &fine;
            scope.all = all;
            scope.targets = JobScope::Targets::FewestFits;
            scope.split = SplitRule{.parts = 20'000, .min_work = 1};
            const PackingJob job = prepare_puzzle_job(fine, scope);
            bool away = false;
            for (const WorkPart& part : job.plan.parts)
                away = away || steps_away_from_target(job, part);
            EXPECT_TRUE(away) << job.plan.parts.size() << " parts";
            PoolOptions pool;
            pool.workers = 3;
            EXPECT_EQ(count_job(job, pool).total, all ? truth.all : truth.orbits);
        }
    }
    // That one is over in a moment, so the probe keeps the first empty cell; twenty of the
    // same pieces in 5x5x4 take the other rule (tests/target_probe_test.cpp).
    const puzzle::Puzzle p = read_ok("box 5 5 4\npiece Y 20 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n");
    JobScope scope;
    scope.puzzle = &p;
    for (const WorkPart& part : prepare_job(scope).plan.parts) {
        EXPECT_EQ(part.target, TargetRule::FewestFits);
        EXPECT_EQ(part.direction, Direction::Descending);
    }
}

TEST(PuzzleEngineTest, AnyNumberOfWorkersGivesTheSameCount) {
    const puzzle::Puzzle p = read_example("pentominoes-6x10.txt");
    for (const int workers : {1, 3, 8}) {
        EXPECT_EQ(count(p, false, workers).total, 2339U) << workers << " workers";
        EXPECT_EQ(count(p, true, workers).total, 2339U * 4) << workers << " workers";
    }
}

// The parts of two jobs, board by board and item by item.
void expect_same_split(const puzzle::Puzzle& a, const puzzle::Puzzle& b) {
    ASSERT_EQ(puzzle::normal_form(a), puzzle::normal_form(b));
    JobScope scope;
    const PackingJob x = prepare_puzzle_job(a, scope);
    const PackingJob y = prepare_puzzle_job(b, scope);
    ASSERT_EQ(x.plan.parts.size(), y.plan.parts.size());
    for (std::size_t i = 0; i < x.plan.parts.size(); ++i) {
        EXPECT_EQ(x.plan.parts[i].board, y.plan.parts[i].board) << "part " << i;
        EXPECT_EQ(x.plan.parts[i].item, y.plan.parts[i].item) << "part " << i;
    }
    EXPECT_EQ(x.plan.pivot, y.plan.pivot);
    EXPECT_EQ(x.group.symmetry, y.group.symmetry);
}

// The split is the same for every file of one puzzle: pieces in another order, drawn turned,
// other names, the box written in another order of its sides. Shards and journals of one
// puzzle rely on that numbering.
TEST(PuzzleEngineTest, OneNormalFormOneSplit) {
    expect_same_split(read_example("soma-3x3x3.txt"),
                      read_ok("box 3 3 3\n"
                              "piece p : 0,0,0 0,1,0 1,0,0 0,0,1\n"
                              "piece b : 0,0,0 1,0,0 0,1,0 1,0,1\n"
                              "piece a : 0,0,0 1,0,0 0,1,0 0,1,1\n"
                              "piece z : 0,0,0 0,1,0 1,1,0 1,2,0\n" // turned
                              "piece t : 0,0,0 1,0,0 2,0,0 1,1,0\n"
                              "piece l : 0,0,0 1,0,0 2,0,0 0,1,0\n"
                              "piece v : 0,0,0 1,0,0 0,1,0\n"));
    const std::string pieces = "piece L : 0,0,0 1,0,0 2,0,0 0,1,0\n"
                               "piece S : 0,0,0 1,0,0 1,1,0 2,1,0\n"
                               "piece Y : 0,0,0 1,0,0 2,0,0 1,1,0 1,1,1\n"
                               "piece V 2 : 0,0,0 1,0,0 0,1,0\n"
                               "piece D 2 : 0,0,0 1,0,0\npiece M : 0,0,0\n";
    for (const char* sides : {"2 4 3", "3 2 4", "3 4 2", "4 2 3", "4 3 2"})
        expect_same_split(read_ok("box 2 3 4\n" + pieces),
                          read_ok("box " + std::string(sides) + "\n" + pieces));
}

// Whether some step of the part puts its piece away from the search's target: the highest
// empty cell of the box (descending) or the lowest (ascending), the part's item and earlier
// steps full. For boxes, whose every cell is to be filled.
bool steps_away_from_target(const PackingJob& job, const WorkPart& part) {
    const int cells = static_cast<int>(job.text.blank.size()) - 1;
    std::vector<const SplitStep*> path;
    for_each_step(part, [&](const SplitStep& step) { path.insert(path.begin(), &step); });
    BoardMask full = job.plan.list[part.item];
    for (const SplitStep* step : path) {
        int target = -1;
        for (int c = 0; c < cells; ++c)
            if (!full.test(c) && (target < 0 || part.direction == Direction::Descending))
                target = c;
        if (!step->cells.test(target)) return true;
        full = full | step->cells;
    }
    return false;
}

// The parts of the split add up to the plain count whatever the puzzle: with a pivot and a
// symmetry piece, with no pivot (every piece has copies) by Burnside's lemma and in all, and
// every packing of a shape with a hole; split as the job splits, finely and not at all. The
// split is a function of the puzzle: the same parts split on one thread and on three, and
// the same count of each on any number of workers. A job of one item on three threads has
// its boards some steps down split on their own (dominoes), in the graph's nodes and in
// counts of the pieces left: each part has the same steps. On the pentominoes the finest
// split puts some pieces down away from the target, where they have the fewest places.
TEST(PuzzleEngineTest, EverySplitAddsUpToThePlainCount) {
    struct SplitCase {
        std::string file;
        bool all;
        std::uint64_t packings; // the file's known count
        bool box;
        bool count_pieces = false;
    };
    const std::vector<SplitCase> cases{
        {"pentominoes-6x10.txt", false, 2339, true},
        {"dominoes-3x22.txt", false, 386386, true},
        {"dominoes-3x22.txt", true, 1542841, true},
        {"dominoes-3x22.txt", true, 1542841, true, true},
        {"pentominoes-8x8-hole.txt", true, 520, false},
    };
    const auto steps_of = [](const WorkPart& part) {
        std::vector<std::pair<BoardMask, std::int32_t>> steps;
        for_each_step(part, [&](const SplitStep& s) { steps.emplace_back(s.cells, s.piece); });
        return steps;
    };
    const std::vector<SplitRule> rules{SplitRule{}, SplitRule{.parts = 20'000, .min_work = 1},
                                       SplitRule{.parts = 1, .min_work = UINT64_MAX}};
    bool away = false;
    for (const SplitCase& c : cases) {
        const puzzle::Puzzle p = read_example(c.file);
        for (const SplitRule& rule : rules) {
            JobScope scope;
            scope.puzzle = &p;
            scope.all = c.all;
            scope.split = rule;
            scope.count_pieces = c.count_pieces;
            const PackingJob job = prepare_puzzle_job(p, scope);
            scope.split_threads = 3;
            const PackingJob again = prepare_puzzle_job(p, scope);
            ASSERT_EQ(job.plan.parts.size(), again.plan.parts.size()) << c.file;
            for (std::size_t i = 0; i < job.plan.parts.size(); ++i) {
                ASSERT_EQ(job.plan.parts[i].board, again.plan.parts[i].board)
                    << c.file << " part " << i;
                ASSERT_EQ(job.plan.parts[i].effort, again.plan.parts[i].effort)
                    << c.file << " part " << i;
                ASSERT_EQ(job.plan.parts[i].step_count, again.plan.parts[i].step_count) << c.file;
                ASSERT_EQ(steps_of(job.plan.parts[i]), steps_of(again.plan.parts[i]))
                    << c.file << " part " << i;
                ASSERT_GT(job.plan.parts[i].effort, 0U);
                if (c.box) away = away || steps_away_from_target(job, job.plan.parts[i]);
            }
            std::vector<std::uint64_t> per_part;
            for (const int workers : {4, 1}) {
                if (workers == 1 && !(rule == SplitRule{})) continue;
                PoolOptions pool;
                pool.workers = workers;
                const CountRun run = count_job(job, pool);
                EXPECT_EQ(run.total, c.packings) << c.file << " in " << job.plan.parts.size()
                                                 << " parts on " << workers << " workers";
                if (workers == 4) per_part = run.pool.part_packings;
                EXPECT_EQ(run.pool.part_packings, per_part) << c.file;
            }
        }
    }
    EXPECT_TRUE(away);
}

// A piece that fits in one place only is put down before the job: here each pentomino fits
// only its pocket, and the dominoes tile the 2 x 5 strip in F(6) = 8 ways, which is the job,
// one word in its own box. In the file's own cell order the job is the whole drawing, and the
// split puts the pieces down before its first step, however small the job.
TEST(PuzzleEngineTest, APieceOfOnePlaceIsPutDownFirst) {
    const puzzle::Puzzle p = read_ok("shape 9 6 1\n"
                                     "xxxxx....\nxxxxx....\n.........\n"
                                     "..x...x..\n.xxx..x..\n..x...xxx\n"
                                     "piece X : 1,0,0 0,1,0 1,1,0 2,1,0 1,2,0\n"
                                     "piece V : 0,0,0 1,0,0 2,0,0 0,1,0 0,2,0\n"
                                     "piece d 5 : 0,0,0 1,0,0\n");
    JobScope scope;
    scope.puzzle = &p;
    scope.all = true;
    const PackingJob job = prepare_puzzle_job(p, scope);
    EXPECT_EQ(job.forced.count, 2U);
    EXPECT_EQ(job.forced.engine_sides, (std::array<int, 3>{2, 5, 1}));
    EXPECT_EQ(job.facts.board_words, 1);
    EXPECT_EQ(count(p, true).total, 8U);
    EXPECT_EQ(count(p, false).total, 8U);
    EXPECT_EQ(puzzle::reference_count(p).all, 8U);

    scope.as_filed = true;
    const PackingJob whole = prepare_puzzle_job(p, scope);
    EXPECT_EQ(whole.forced.count, 0U);
    ASSERT_EQ(whole.plan.parts.size(), 1U);
    EXPECT_EQ(whole.plan.parts[0].step_count, 1);
}

TEST(PuzzleEngineTest, PublishedCountsOfTheExamples) {
    // Each packing once with its rotated copies: the Soma cube's 480 (240 when mirror images
    // are merged too, which rotations cannot do), the pentominoes' 2339 in 6 x 10, 65 in the
    // 8 x 8 square without its centre and 2 in 3 x 20.
    const std::vector<std::pair<std::string, std::uint64_t>> known{
        {"soma-3x3x3.txt", 480},
        {"pentominoes-6x10.txt", 2339},
        {"pentominoes-8x8-hole.txt", 65},
        {"pentominoes-3x20.txt", 2},
        // Up to rotation and reflection: the Soma cube's 240, the pentominoes' 2339 again
        // (flat, so a rotation already turns a packing over). One-sided: the 18 one-sided
        // pentominoes' 46 in 3 x 30.
        {"soma-3x3x3-mirror.txt", 240},
        {"mirror packings\npentominoes-6x10.txt", 2339},
        {"one-sided-pentominoes-3x30.txt", 46},
    };
    for (const auto& [file, packings] : known)
        EXPECT_EQ(count(read_case(file), false, 4).total, packings) << file;
}

} // namespace
} // namespace cubepack
