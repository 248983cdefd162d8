// Preparing, counting and releasing the job.
#include "parallel/packing_job.h"

#include <chrono>

#include "driver/work_list.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {

PackingJob prepare_job(const JobScope& scope) {
    PackingJob job;
    const PieceSetNode root = build_tables(nullptr);
    job.pivot = select_pivot_piece();
    job.start = find_start_node(root, job.pivot);
    job.list = prepare_work_queue(job.pivot).list;
    job.parts = split_work(job.list, job.start, scope.split_depth, scope.items);
    return job;
}

void release_job() {
    release_all();
}

CountRun count_packings(const PoolOptions& options, const JobScope& scope) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    CountRun run;
    {
        const PackingJob job = prepare_job(scope);
        run.parts = job.parts.size();
        const auto task = [&job](std::uint32_t part) { return count_part(job.parts[part]); };
        try {
            run.pool = run_pool(hand_out_order(job.parts), job.parts.size(), task, options);
        } catch (...) {
            release_job();
            throw;
        }
    }
    release_job();
    run.total = run.pool.total;
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return run;
}

} // namespace cubepack
