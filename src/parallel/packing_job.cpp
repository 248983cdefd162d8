// Preparing, counting and releasing the job.
#include "parallel/packing_job.h"

#include <chrono>

#include "driver/work_list.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {

PackingJob prepare_job(int split_depth) {
    PackingJob job;
    const PieceSetNode root = build_tables(nullptr);
    const int pivot = select_pivot_piece();
    job.start = find_start_node(root, pivot);
    job.list = prepare_work_queue(pivot).list;
    job.parts = split_work(job.list, job.start, split_depth);
    job.order = hand_out_order(job.parts);
    return job;
}

void release_job() {
    release_all();
}

CountRun count_packings(const PoolOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    CountRun run;
    {
        const PackingJob job = prepare_job();
        run.parts = job.parts.size();
        const auto task = [&job](std::uint32_t part) { return count_part(job.parts[part]); };
        try {
            run.pool = run_pool(job.order, job.parts.size(), task, options);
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
