// The target rule a puzzle's job takes: the probe's choice where it is clear, and the same
// choice from every file of one puzzle, on every run and worker count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sanitized_build.h"
#include "job/packing_job.h"
#include "job/puzzle_job.h"
#include "puzzle_support.h"

namespace cubepack {
namespace {

using puzzle::examples::read_case;

TargetChoice chosen(const puzzle::Puzzle& p, bool all = true) {
    JobScope scope;
    scope.puzzle = &p;
    scope.all = all;
    return prepare_puzzle_job(p, scope).plan.target;
}

struct RuleCase {
    std::string puzzle; // a file's text, or the name of an example
    TargetRule rule;
    bool probed; // whether the fewest-fits rule was probed at all
};

// Each rule is the one measured the faster with `count -j 1 --all` (bench/search_nodes
// first|fewest): the fewest fits on 20 Y-pentacubes in 5x5x4 and the pentominoes in 3x4x5;
// the first empty cell on the pentominoes in 6x10, the trominoes in 3x3x8 and the built-in
// pieces.
const std::vector<RuleCase> RuleCases{
    {"box 5 5 4\npiece Y 20 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n", TargetRule::FewestFits, true},
    {"pentominoes-3x4x5.txt", TargetRule::FewestFits, true},
    {"pentominoes-6x10.txt", TargetRule::FirstEmpty, false},
    {"one-sided-pentominoes-3x30.txt", TargetRule::FirstEmpty, false},
    {"trominoes-3x3x8.txt", TargetRule::FirstEmpty, false},
    {"builtin-3x4x5.txt", TargetRule::FirstEmpty, false},
    {"soma-3x3x3.txt", TargetRule::FirstEmpty, false},
    // Thick, of large pieces, but over in a moment: not worth the other rule's probe.
    {"box 5 5 1\npiece I 5 : 0,0,0 1,0,0 2,0,0 3,0,0 4,0,0\n", TargetRule::FirstEmpty, false},
    {"box 3 3 5\npiece I 9 : 0,0,0 1,0,0 2,0,0 3,0,0 4,0,0\n", TargetRule::FirstEmpty, false},
};

TEST(TargetProbe, ChoosesTheRuleThatMeasuredFaster) {
    CUBEPACK_ONE_THREAD_TEST();
    for (const RuleCase& c : RuleCases) {
        SCOPED_TRACE(c.puzzle);
        const TargetChoice choice = chosen(read_case(c.puzzle));
        EXPECT_EQ(choice.rule, c.rule);
        EXPECT_EQ(choice.probed_fewest, c.probed);
        if (c.probed) {
            EXPECT_GT(choice.first_nodes, 0.0);
            EXPECT_GT(choice.fewest_nodes, 0.0);
        }
    }
}

// The probe is seeded by the normal form alone: the same estimates to the last bit whatever
// the run, the counting method, or the file's order and turn of the pieces and the box.
TEST(TargetProbe, SameChoiceOnEveryRunMethodAndFile) {
    CUBEPACK_ONE_THREAD_TEST();
    const std::string y = "box 5 5 4\npiece Y 20 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n";
    const std::string turned = "box 4 5 5\npiece Y 20 : 0,0,0 0,1,0 0,2,0 0,3,0 0,1,1\n";
    const TargetChoice first = chosen(read_case(y));
    for (const auto& [text, all] :
         std::vector<std::pair<std::string, bool>>{{y, true}, {y, false}, {turned, true}}) {
        const TargetChoice again = chosen(read_case(text), all);
        EXPECT_EQ(again.rule, first.rule);
        EXPECT_EQ(again.first_nodes, first.first_nodes);
        EXPECT_EQ(again.fewest_nodes, first.fewest_nodes);
    }
    const puzzle::Puzzle p = read_case("pentominoes-3x4x5.txt");
    EXPECT_EQ(chosen(p).fewest_nodes, chosen(p).fewest_nodes);
}

// Every part of the job searches by the chosen rule, and the count does not depend on the
// workers (the rule is chosen before any of them starts).
TEST(TargetProbe, PartsTakeTheChosenRuleOnAnyWorkers) {
    const puzzle::Puzzle p = read_case("box 5 5 4\npiece Y 20 : 0,0,0 1,0,0 2,0,0 3,0,0 1,1,0\n");
    JobScope scope;
    scope.puzzle = &p;
    scope.items = 1;
    const PackingJob job = prepare_puzzle_job(p, scope);
    ASSERT_EQ(job.plan.target.rule, TargetRule::FewestFits);
    for (const WorkPart& part : job.plan.parts) EXPECT_EQ(part.target, TargetRule::FewestFits);
    std::uint64_t one = 0;
    for (const int workers : {1, 3}) {
        PoolOptions pool;
        pool.workers = workers;
        const CountRun run = count_packings(pool, scope);
        if (workers == 1) one = run.total;
        EXPECT_EQ(run.total, one);
    }
}

} // namespace
} // namespace cubepack
