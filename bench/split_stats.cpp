// The split of one job, measured: its parts, its own time, and how the work spreads over the
// parts by the estimate and, with --time, by each part's own measured time on one thread.
// Usage: split_stats [--all] [--time] [-j THREADS] [--parts N] [--probes N] [FILE]
// (no FILE: the built-in job; -j: the threads of the split, the parts the same on any number)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "job/packing_job.h"
#include "puzzle/puzzle_file.h"

namespace cubepack {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Parses the words, prepares the job, prints the split's figures and, when asked, times the parts
// one by one. Returns 2 if the puzzle file cannot be read, otherwise 0.
int run(int argc, char** argv) {
    JobScope scope;
    bool timed = false;
    const char* file = nullptr;
    // An option with a value takes the next word through ++i, so the loop does not then see that
    // value as a file name. Of several file names the last one counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all") == 0)
            scope.all = true;
        else if (std::strcmp(argv[i], "--time") == 0)
            timed = true;
        else if (std::strcmp(argv[i], "--parts") == 0 && i + 1 < argc)
            scope.split.parts = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc)
            scope.split_threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--probes") == 0 && i + 1 < argc)
            scope.split.probes = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else
            file = argv[i];
    }
    // Held at function level because scope.puzzle points into it: it has to outlive the block that
    // reads the file.
    std::optional<puzzle::PuzzleRead> read;
    if (file != nullptr) {
        read = puzzle::read_puzzle_file(file);
        if (!read->ok()) {
            std::fprintf(stderr, "%s\n", read->error.text().c_str());
            return 2;
        }
        scope.puzzle = &*read->puzzle;
    }
    // Started after the file is read, so the printed time leaves out reading and parsing.
    const Clock::time_point begin = Clock::now();
    const PackingJob job = prepare_job(scope);
    const double prepared = since(begin);
    std::vector<double> estimate(job.plan.parts.size());
    for (std::size_t p = 0; p < job.plan.parts.size(); ++p)
        estimate[p] = static_cast<double>(estimate_effort(job.plan.parts[p]));
    const double total = std::accumulate(estimate.begin(), estimate.end(), 0.0);
    int deepest = 0;
    for (const WorkPart& p : job.plan.parts) deepest = std::max(deepest, p.step_count);
    // Parts that share a beginning share its steps in the list, so the steps held can be fewer
    // than the parts' step counts added up.
    std::printf("parts %zu, steps held %zu, deepest %d, tables and split %.3f s\n",
                job.plan.parts.size(), job.plan.split_steps->size(), deepest, prepared);
    std::printf("estimate: %.3g nodes, largest part %.5f of it\n", total,
                *std::max_element(estimate.begin(), estimate.end()) / total);
    if (!timed) return 0;
    std::vector<double> seconds(job.plan.parts.size());
    std::uint64_t packings = 0;
    // One part after another on this thread, so no two timed parts compete for the machine. Each
    // gets a fresh zeroed tally, one slot per rotation of the group, and making it falls inside
    // the measured time.
    for (std::size_t p = 0; p < job.plan.parts.size(); ++p) {
        const Clock::time_point t = Clock::now();
        std::vector<std::uint64_t> fixed(job.group.rotations.size());
        packings += count_job_part(job, static_cast<std::uint32_t>(p), fixed);
        seconds[p] = since(t);
    }
    const double sum = std::accumulate(seconds.begin(), seconds.end(), 0.0);
    // Part numbers are sorted, not the times, so that each still finds its estimate and its plan
    // entry: seconds 0.2, 0.9, 0.5 give the order 1, 2, 0.
    std::vector<std::size_t> by_time(seconds.size());
    std::iota(by_time.begin(), by_time.end(), 0U);
    std::sort(by_time.begin(), by_time.end(),
              [&](std::size_t a, std::size_t b) { return seconds[a] > seconds[b]; });
    for (std::size_t i = 0; i < std::min<std::size_t>(5, by_time.size()); ++i) {
        const WorkPart& p = job.plan.parts[by_time[i]];
        // Both shares are fractions of their own sum, so they compare directly: 0.9 s of 1.6 s
        // prints 0.5625, and beside an estimate of 30 in 100, printed 0.30000, the part cost more
        // than foreseen.
        std::printf("part %zu: %.4f of the time, estimate %.5f, item %u, %d steps, %s from %d\n",
                    by_time[i], seconds[by_time[i]] / sum, estimate[by_time[i]] / total, p.item,
                    p.step_count, p.direction == Direction::Descending ? "descending" : "ascending",
                    p.start);
    }
    std::printf("measured: %.3f s of parts (%llu packings found), largest part %.5f of it\n", sum,
                static_cast<unsigned long long>(packings),
                *std::max_element(seconds.begin(), seconds.end()) / sum);
    return 0;
}

} // namespace
} // namespace cubepack

int main(int argc, char** argv) {
    return cubepack::run(argc, argv);
}
