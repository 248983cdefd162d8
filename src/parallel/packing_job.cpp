// Preparing, counting and releasing the job.
#include "parallel/packing_job.h"

#include <chrono>
#include <stdexcept>

#include "parallel/job_estimate.h"
#include "parallel/packing_recorder.h"
#include "parallel/puzzle_job.h"

namespace cubepack {

PackingJob prepare_job(const JobScope& scope) {
    return scope.puzzle != nullptr ? prepare_puzzle_job(*scope.puzzle, scope)
                                   : prepare_builtin_job(scope);
}

std::uint64_t count_job_part(const PackingJob& job, std::uint32_t part,
                             std::span<std::uint64_t> fixed) {
    const WorkPart& p = job.parts[part];
    // Under the identity alone every packing is fixed: the plain count, with its memo, is the
    // fixed count (the heptominoes' strip, 3.2 ms to 1.0 ms).
    if (job.method != CountMethod::Burnside || job.rotations.size() < 2) {
        const std::uint64_t packings = count_part(p, job.memo);
        if (job.method == CountMethod::Burnside) fixed[0] += packings;
        return packings;
    }
    count_fixed_part(p, job.list[p.item], job.pivot, job.rotations, job.type_images, fixed);
    return fixed[0];
}

CountRun count_job(const PackingJob& job, const PoolOptions& options) {
    CountRun run;
    run.parts = job.parts.size();
    run.method = job.method;
    run.group_order = job.rotations.size();
    run.reflections = job.reflections;
    const bool burnside = job.method == CountMethod::Burnside;
    if (burnside) run.part_fixed.assign(job.parts.size() * run.group_order, 0);
    // Each part's fixed counts have a row of their own, written by the one worker that runs it.
    const auto task = [&](std::uint32_t part) {
        const std::span<std::uint64_t> row =
            burnside ? std::span<std::uint64_t>(run.part_fixed).subspan(part * run.group_order,
                                                                      run.group_order)
                     : std::span<std::uint64_t>();
        return count_job_part(job, part, row);
    };
    // A progress line weighs the parts by their estimated work: the heaviest go first, so
    // the parts done alone would make the time left look far longer than it is.
    PoolOptions weighted = options;
    std::vector<std::uint64_t> weights;
    if (weighted.tick && weighted.weights.empty()) {
        const JobEstimate estimate = estimate_job(job);
        // A job that ends, by the top of its estimate's range, a hundred times sooner than the
        // first line would be drawn has no line to draw: it runs as without one, on the
        // calling thread, rather than paying for a worker thread's start, wake-up and join
        // (on a terminal a tiny puzzle's count took 0.3 to 0.6 ms so, its search 5 us).
        const double first_line = std::chrono::duration<double>(weighted.tick_every).count();
        if (estimate.seconds_high * 100 < first_line) {
            weighted.tick = {};
        } else {
            weights = progress_weights(estimate);
            weighted.weights = weights;
        }
    }
    run.pool = run_pool(hand_out_order(job.parts), job.parts.size(), task, weighted);
    run.total = run.pool.total;
    if (burnside) {
        run.fixed.assign(run.group_order, 0);
        for (std::size_t i = 0; i < run.part_fixed.size(); ++i)
            run.fixed[i % run.group_order] += run.part_fixed[i];
        const auto orbits = puzzle::burnside_orbits(run.fixed);
        if (!orbits) throw std::logic_error("the fixed packings do not add up to whole orbits");
        run.total = *orbits;
    }
    return run;
}

CountRun count_packings(const PoolOptions& options, const JobScope& scope) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    CountRun run;
    {
        const PackingJob job = prepare_job(scope);
        run = count_job(job, options);
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return run;
}

} // namespace cubepack
