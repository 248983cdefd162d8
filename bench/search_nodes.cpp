// The size of cubepack's search on one puzzle file: every packing counted (--all) on one
// thread with a sink that also counts the placements put down, in all and at each depth, to
// set beside the yardstick's nodes (bench/yardstick.cpp).
// Usage: search_nodes FILE [depths] [first|fewest]   (the target rule: the puzzle's, or one)
// Prints "packings N", "nodes N" (work items, the split's steps and the search's placements)
// and "seconds S" (the search of the parts, with the counting sink), then the rule and what
// the probe that chose it estimated (under a rule given here: nothing probed).
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "job/packing_job.h"
#include "recording/packing_recorder.h"
#include "job/puzzle_job.h"
#include "puzzle/puzzle_file.h"
#include "workers/part_search.h"

namespace cubepack {
namespace {

// Placements put down at each depth: depth 1 is the work item (the pivot's placement).
struct NodeTally {
    std::array<std::uint64_t, MaxPathPieces + 1> at_depth{};
    std::size_t depth = 0;
    std::uint64_t packings = 0;
};
NodeTally Nodes; // one thread only

struct CountNodes {
    static void solution() { ++Nodes.packings; }
    // Any table and board width: only the step down is counted.
    static void enter(Direction, const auto&, const auto&) { ++Nodes.at_depth[++Nodes.depth]; }
    static void leave() { --Nodes.depth; }
};

int run(const char* path, bool depths, JobScope::Targets targets) {
    const puzzle::PuzzleRead read = puzzle::read_puzzle_file(path);
    if (!read.ok()) {
        std::fprintf(stderr, "%s\n", read.error.text().c_str());
        return 2;
    }
    JobScope scope;
    scope.puzzle = &*read.puzzle;
    scope.all = true;
    scope.targets = targets;
    const PackingJob job = prepare_puzzle_job(*read.puzzle, scope);
    const std::size_t item_depth = job.plan.pivot >= 0 ? 1 : 0;
    // The items and the split's steps are nodes too: a step is new when its part's path so
    // far differs from the part before's (the parts are in search order).
    if (item_depth == 1) Nodes.at_depth[1] = job.plan.items.size() - 1; // less the terminator
    const auto begin = std::chrono::steady_clock::now();
    // A step is held once in the job's list however many parts lie below it, so each is
    // counted once, at its depth along its path.
    std::vector<bool> seen(job.plan.split_steps->size(), false);
    for (const WorkPart& part : job.plan.parts) {
        std::size_t depth = item_depth + static_cast<std::size_t>(part.step_count);
        for (std::int32_t s = part.last_step; s >= 0; s = part.steps[s].before, --depth) {
            if (seen[static_cast<std::size_t>(s)]) break; // and every step before it
            seen[static_cast<std::size_t>(s)] = true;
            ++Nodes.at_depth[depth];
        }
        Nodes.depth = item_depth + static_cast<std::size_t>(part.step_count);
        search_part<CountNodes>(part);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::uint64_t nodes = 0;
    for (const std::uint64_t n : Nodes.at_depth) nodes += n;
    std::printf("packings %llu\nnodes %llu\nseconds %.6f\n",
                static_cast<unsigned long long>(Nodes.packings),
                static_cast<unsigned long long>(nodes), seconds);
    const TargetChoice& t = job.plan.target;
    std::printf("rule %s\nprobe first %.3g nodes %.3g tested %.3g s, fewest %.3g nodes %.3g s\n",
                t.rule == TargetRule::FewestFits ? "fewest" : "first", t.first_nodes,
                t.first_scanned, t.first_seconds, t.fewest_nodes, t.fewest_seconds);
    if (depths)
        for (std::size_t d = 1; d < Nodes.at_depth.size() && Nodes.at_depth[d] != 0; ++d)
            std::printf("depth %zu %llu\n", d, static_cast<unsigned long long>(Nodes.at_depth[d]));
    return 0;
}

} // namespace
} // namespace cubepack

int main(int argc, char** argv) {
    using Targets = cubepack::JobScope::Targets;
    bool depths = false;
    Targets targets = Targets::Rule;
    bool ok = argc >= 2;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "depths") depths = true;
        else if (a == "first") targets = Targets::FirstEmpty;
        else if (a == "fewest") targets = Targets::FewestFits;
        else ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "usage: search_nodes FILE [depths] [first|fewest]\n");
        return 2;
    }
    return cubepack::run(argv[1], depths, targets);
}
