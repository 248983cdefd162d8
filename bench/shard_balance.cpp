// How even the shards of the built-in job are: times every part once, then adds the times up
// per shard for N machines, dealt as --shard deals them (round-robin down the cost order) and,
// for comparison, as blocks of list order; the estimate's own view is shown beside them.
// Usage: shard_balance [workers]   (default 4; the part times are each part's own wall time)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "journal/shard.h"
#include "job/packing_job.h"
#include "workers/part_count.h"

namespace cubepack {
namespace {

// The largest shard's work over the mean shard's, for shards given as lists of parts.
double max_over_mean(const std::vector<std::vector<std::uint32_t>>& shards,
                     const std::vector<double>& cost) {
    std::vector<double> work;
    for (const auto& shard : shards) {
        double sum = 0.0;
        for (const std::uint32_t p : shard) sum += cost[p];
        work.push_back(sum);
    }
    const double mean =
        std::accumulate(work.begin(), work.end(), 0.0) / static_cast<double>(work.size());
    return *std::max_element(work.begin(), work.end()) / mean;
}

std::vector<std::vector<std::uint32_t>> dealt(const std::vector<std::uint32_t>& order,
                                              std::uint32_t n) {
    std::vector<std::vector<std::uint32_t>> shards;
    for (std::uint32_t i = 0; i < n; ++i) shards.push_back(journal::shard_parts(order, {i, n}));
    return shards;
}

std::vector<std::vector<std::uint32_t>> blocks(std::size_t parts, std::uint32_t n) {
    std::vector<std::vector<std::uint32_t>> shards(n);
    for (std::uint32_t p = 0; p < parts; ++p) shards[p * n / parts].push_back(p);
    return shards;
}

int run(int workers) {
    const PackingJob job = prepare_job();
    const std::vector<std::uint32_t> order = hand_out_order(job.plan.parts);
    std::vector<double> seconds(job.plan.parts.size());
    std::vector<double> estimate(job.plan.parts.size());
    for (std::size_t p = 0; p < job.plan.parts.size(); ++p)
        estimate[p] = static_cast<double>(estimate_effort(job.plan.parts[p]));
    const PartTask task = [&](std::uint32_t part) {
        const auto begin = std::chrono::steady_clock::now();
        const std::uint64_t found = count_part(job.plan.parts[part]);
        seconds[part] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        return found;
    };
    PoolOptions pool;
    pool.workers = workers;
    const PoolResult result = run_pool(order, job.plan.parts.size(), task, pool);
    std::printf("%llu packings, %zu parts, %.2f s of part time on %d workers\n",
                static_cast<unsigned long long>(result.total), job.plan.parts.size(),
                std::accumulate(seconds.begin(), seconds.end(), 0.0), workers);
    std::printf("shards  max/mean dealt  max/mean blocks  max/mean dealt, by the estimate\n");
    for (const std::uint32_t n : {2U, 4U, 8U, 16U, 32U, 64U})
        std::printf("%6u  %14.4f  %15.4f  %14.4f\n", n, max_over_mean(dealt(order, n), seconds),
                    max_over_mean(blocks(job.plan.parts.size(), n), seconds),
                    max_over_mean(dealt(order, n), estimate));
    return 0;
}

} // namespace
} // namespace cubepack

int main(int argc, char** argv) {
    return cubepack::run(argc > 1 ? std::atoi(argv[1]) : 4);
}
