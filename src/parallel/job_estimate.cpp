// Summing the parts' estimated effort into the job's.
#include "parallel/job_estimate.h"

#include <limits>

namespace cubepack {

namespace {

// What one estimated node of the first-empty-cell search cost on one core of a 15-core
// machine, over the split's own estimates: the built-in job 109 ns (45 s for 4.1e8 nodes),
// the pentominoes in 3 x 4 x 5 163 ns, in 6 x 10 306 ns, the trominoes in 3 x 3 x 8 85 ns,
// 20 Y-pentacubes in 5 x 5 x 4 151 ns, 25 in 5 x 5 x 5 606 ns (2376 s). The probes miss most
// of the rare deep subtrees of the largest jobs, so the range reaches further up than down.
constexpr double SecondsPerNode = 150e-9;
constexpr double LowFactor = 0.5;
constexpr double HighFactor = 4.0;

} // namespace

JobEstimate estimate_job(const PackingJob& job) {
    JobEstimate estimate;
    estimate.part_effort.reserve(job.parts.size());
    for (const WorkPart& part : job.parts) {
        const std::uint64_t effort = estimate_effort(part);
        estimate.part_effort.push_back(effort);
        // Held at the top rather than wrapped: a sum this large only ranks, it never counts.
        estimate.total_effort =
            effort > std::numeric_limits<std::uint64_t>::max() - estimate.total_effort
                ? std::numeric_limits<std::uint64_t>::max()
                : estimate.total_effort + effort;
    }
    estimate.seconds = static_cast<double>(estimate.total_effort) * SecondsPerNode;
    estimate.seconds_low = estimate.seconds * LowFactor;
    estimate.seconds_high = estimate.seconds * HighFactor;
    estimate.upper_bound = job.target.rule == TargetRule::FewestFits;
    return estimate;
}

// The parts go out heaviest first by estimate, and so the first are mostly those whose few
// probes came out high by chance: weighed by the estimate alone, the work done runs ahead of
// the time spent (the time left shown 60 % short at a tenth of the built-in job). Half the
// mean part added to each weight draws every estimate towards the mean. The error at a
// tenth, a half and nine tenths of the run, measured: the built-in job on 2 workers -57 %,
// -71 %, -100 % by the estimate alone, -31 %, -23 %, +50 % so; 32 dominoes in 4 x 4 x 4
// (--all, 8 workers) -16 %, -30 %, -73 % and +10 %, +11 %, -10 %; the pentominoes in
// 3 x 4 x 5 (--all, 2 workers) -14 %, -22 %, -1 % (the last of a second left).
std::vector<std::uint64_t> progress_weights(const JobEstimate& estimate) {
    std::vector<std::uint64_t> weights(estimate.part_effort);
    const std::uint64_t half_mean =
        weights.empty() ? 0 : estimate.total_effort / weights.size() / 2;
    for (std::uint64_t& w : weights)
        w = w > std::numeric_limits<std::uint64_t>::max() - half_mean - 1 ? w : w + half_mean + 1;
    return weights;
}

} // namespace cubepack
