// Each part of a job with its estimate and its true cost: search nodes and seconds, to set the
// split's estimates and the progress line's weights against the work they stand for.
// Usage: part_costs [workers [FILE [--all]]]   (no FILE: the built-in job)
// Prints one line a part: "part item steps estimate nodes seconds place-in-the-hand-out-order".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "job/packing_job.h"
#include "job/puzzle_job.h"
#include "puzzle/puzzle_file.h"
#include "workers/part_search.h"
#include "workers/worker.h"

namespace cubepack {
namespace {

thread_local std::uint64_t Nodes = 0;
struct CountNodes {
    static void solution() { ++ThisWorker.tally.packings; }
    static void enter(Direction, const auto&, const auto&) { ++Nodes; }
    static void leave() {}
};

int run(int workers, const char* path, bool all) {
    std::optional<puzzle::PuzzleRead> read;
    if (path != nullptr) {
        read = puzzle::read_puzzle_file(path);
        if (!read->ok()) {
            std::fprintf(stderr, "%s\n", read->error.text().c_str());
            return 2;
        }
    }
    JobScope scope;
    scope.all = all;
    const auto t0 = std::chrono::steady_clock::now();
    const PackingJob job = read ? prepare_puzzle_job(*read->puzzle, scope) : prepare_job(scope);
    const double split = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::vector<std::uint32_t> order = hand_out_order(job.plan.parts);
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    std::vector<double> seconds(job.plan.parts.size());
    std::vector<std::uint64_t> nodes(job.plan.parts.size());
    const PartTask task = [&](std::uint32_t part) {
        const auto begin = std::chrono::steady_clock::now();
        Nodes = 0;
        const std::uint64_t before = ThisWorker.tally.packings;
        search_part<CountNodes>(job.plan.parts[part]);
        nodes[part] = Nodes + 1;
        seconds[part] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        return ThisWorker.tally.packings - before;
    };
    PoolOptions pool;
    pool.workers = workers;
    const PoolResult result = run_pool(order, job.plan.parts.size(), task, pool);
    std::fprintf(stderr, "%llu packings, %zu parts, prepare %.3f s\n",
                 static_cast<unsigned long long>(result.total), job.plan.parts.size(), split);
    for (std::size_t p = 0; p < job.plan.parts.size(); ++p)
        std::printf("%zu %u %d %llu %llu %.9f %u\n", p, job.plan.parts[p].item,
                    job.plan.parts[p].step_count,
                    static_cast<unsigned long long>(estimate_effort(job.plan.parts[p])),
                    static_cast<unsigned long long>(nodes[p]), seconds[p], rank[p]);
    return 0;
}

} // namespace
} // namespace cubepack

int main(int argc, char** argv) {
    return cubepack::run(argc > 1 ? std::atoi(argv[1]) : 4, argc > 2 ? argv[2] : nullptr,
                         argc > 3 && std::strcmp(argv[3], "--all") == 0);
}
