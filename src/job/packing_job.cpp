// Preparing, counting and releasing the job.
#include "job/packing_job.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "job/job_estimate.h"
#include "recording/fixed_counts.h"
#include "recording/kept_search.h"
#include "workers/part_count.h"
#include "workers/worker.h"
#include "job/puzzle_job.h"

namespace cubepack {

PackingJob prepare_job(const JobScope& scope) {
    return scope.puzzle != nullptr ? prepare_puzzle_job(*scope.puzzle, scope)
                                   : prepare_builtin_job(scope);
}

namespace {

// The searches of the kept packings pay where the packings are many beside the search's
// dead ends, since testing each packing against every element is then the most of a count;
// where they are few, most of each search's work is in dead ends that every element's search
// walks again. A thread takes the one search for the rest of a job once its parts have
// found fewer than one packing for every KeptMinShare estimated nodes, judged from
// KeptTrialEffort nodes on. The one search was the faster on the T-tetracubes in 4 x 4 x 4
// (24 maps, 1224 packings in 184 k nodes), the kept searches on the dominoes in 3 x 22
// (1.5 M in 4.6 M) and on the Soma cube counted up to reflection (48 maps, 11520 in 441 k,
// one copy of each piece).
constexpr std::uint64_t KeptMinShare = 100;
constexpr std::uint64_t KeptTrialEffort = std::uint64_t{1} << 12;

// The types of one copy that element g takes to themselves: the image of such a piece in
// a packing that g keeps is the piece itself.
std::uint64_t alone_under(const PackingJob& job, std::size_t g) {
    if (job.group.type_images.empty()) return job.group.single_types;
    std::uint64_t alone = 0;
    for (std::uint64_t m = job.group.single_types; m != 0; m &= m - 1) {
        const auto t = static_cast<std::size_t>(std::countr_zero(m));
        if (job.group.type_images[g][t] == t) alone |= std::uint64_t{1} << t;
    }
    return alone;
}

} // namespace

std::uint64_t count_job_part(const PackingJob& job, std::uint32_t part,
                             std::span<std::uint64_t> fixed) {
    const WorkPart& p = job.plan.parts[part];
    if (job.group.method != CountMethod::Burnside) return count_part(p, job.plan.memo);
    // The searches of the kept packings go with the memo: a job by the first empty cell, of
    // more than a few thousand nodes. The fewest-fits search sees the pieces' images no
    // sooner (on 20 Y-pentacubes in 5 x 5 x 4 the one search beat the others).
    PerJob<KeptTrial>& kept = ThisWorker.kept_trial;
    kept.begin(job.plan.memo.job);
    if (job.plan.memo.job == 0 || kept.declined) {
        count_fixed_part(p, job.plan.list[p.item], job.plan.pivot, job.group.rotations,
                         job.group.type_images, fixed);
        return fixed[0];
    }
    // The identity keeps every packing: the plain count, with its memo. Each other element
    // has a search of its own for the packings it keeps, which goes down only where the
    // pieces' images can be pieces.
    const std::uint64_t packings = count_part(p, job.plan.memo);
    fixed[0] += packings;
    for (std::size_t g = 1; g < job.group.rotations.size(); ++g)
        fixed[g] +=
            count_kept_part(p, job.plan.list[p.item], job.plan.pivot, job.group.rotations[g],
                            job.group.rotations[job.group.inverse[g]],
                            job.group.type_images.empty() ? nullptr : &job.group.type_images[g],
                            alone_under(job, g));
    KeptTrial& trial = kept.trial;
    trial.packings += packings;
    trial.effort = p.effort > UINT64_MAX - trial.effort ? UINT64_MAX : trial.effort + p.effort;
    kept.declined = trial.effort >= KeptTrialEffort && trial.packings * KeptMinShare < trial.effort;
    return packings;
}

CountRun count_job(const PackingJob& job, const PoolOptions& options) {
    CountRun run;
    run.parts = job.plan.parts.size();
    run.method = job.group.method;
    run.group_order = job.group.rotations.size();
    run.reflections = job.group.reflections;
    const bool burnside = job.group.method == CountMethod::Burnside;
    if (burnside) run.part_fixed.assign(job.plan.parts.size() * run.group_order, 0);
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
        // (which on a terminal cost a tiny puzzle's count far more than its search).
        const double first_line = std::chrono::duration<double>(weighted.tick_every).count();
        if (estimate.seconds_high * 100 < first_line) {
            weighted.tick = {};
        } else {
            weights = progress_weights(estimate);
            weighted.weights = weights;
        }
    }
    run.pool = run_pool(hand_out_order(job.plan.parts), job.plan.parts.size(), task, weighted);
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
