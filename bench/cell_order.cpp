// How the time of one puzzle depends on the order its cells are numbered in: the puzzle turned
// into each of the six axis orders, each counted on one worker with the items going the way
// the direction rule says, all ascending and all descending; the median of some runs each.
// Usage: cell_order FILE [runs] [rule] [engine]   (default 3 runs; rule: the direction rule
// alone; engine: the job in its own orientation, as cubepack counts it, for every order)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job/packing_job.h"
#include "job/puzzle_job.h"
#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack {
namespace {

// The rotation that makes new axis i the old axis order[i], one axis reversed when the
// permutation alone would be a mirror image.
puzzle::Rotation axis_order(const std::array<int, 3>& order) {
    puzzle::Rotation r;
    for (std::size_t i = 0; i < 3; ++i) r.m[i][static_cast<std::size_t>(order[i])] = 1;
    int inversions = 0;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j) inversions += order[i] > order[j] ? 1 : 0;
    const bool odd = inversions % 2 == 1;
    if (odd) r.m[2][static_cast<std::size_t>(order[2])] = -1;
    return r;
}

// Whether the job numbers the cells as the file writes them (as the orders below do), or in
// the engine's orientation: then every order should time alike.
bool as_filed = true;

double seconds_of(const puzzle::Puzzle& p, JobScope::Directions directions, int runs,
                  std::uint64_t& total) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        JobScope scope;
        scope.puzzle = &p;
        scope.directions = directions;
        scope.as_filed = as_filed;
        const auto begin = std::chrono::steady_clock::now();
        const PackingJob job = prepare_puzzle_job(p, scope);
        total = count_job(job, PoolOptions{}).total;
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string seconds_text(double seconds) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.3f", seconds);
    return text.data();
}

int run(const char* path, int runs, bool rule_only) {
    const puzzle::PuzzleRead read = puzzle::read_puzzle_file(path);
    if (!read.ok()) {
        std::fprintf(stderr, "%s\n", read.error.text().c_str());
        return 2;
    }
    std::printf("| box as %s | packings | rule (s) | ascending (s) | descending (s) |\n",
                as_filed ? "counted" : "written");
    std::printf("|---|---|---|---|---|\n");
    constexpr std::array<std::array<int, 3>, 6> Orders{
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    std::vector<puzzle::Puzzle> timed;
    for (const auto& order : Orders) {
        const puzzle::Puzzle p = puzzle::turned_puzzle(*read.puzzle, axis_order(order));
        const auto same = [&](const puzzle::Puzzle& q) {
            return q.box == p.box && q.target == p.target;
        };
        if (std::any_of(timed.begin(), timed.end(), same)) continue; // timed already
        timed.push_back(p);
        std::uint64_t total = 0;
        using enum JobScope::Directions;
        std::string times = seconds_text(seconds_of(p, Rule, runs, total));
        for (const JobScope::Directions one_way : {Ascending, Descending})
            times += " | " + (rule_only ? std::string("-")
                                        : seconds_text(seconds_of(p, one_way, runs, total)));
        std::printf("| %d %d %d | %llu | %s |\n", p.box.x, p.box.y, p.box.z,
                    static_cast<unsigned long long>(total), times.c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace
} // namespace cubepack

int main(int argc, char** argv) {
    bool rule_only = false;
    for (int i = 3; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "rule")
            rule_only = true;
        else if (word == "engine")
            cubepack::as_filed = false;
        else
            argc = 0; // not a word this program knows
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: cell_order FILE [runs] [rule] [engine]\n");
        return 2;
    }
    return cubepack::run(argv[1], argc >= 3 ? std::atoi(argv[2]) : 3, rule_only);
}
