// Summing the parts' estimated effort into the job's.
#include "job/job_estimate.h"

#include <cmath>
#include <limits>

namespace cubepack {

namespace {

// About what one estimated node of the first-empty-cell search cost on one core, over the
// split's own estimates, across the built-in job and the examples (which spread widely about
// it). The probes miss most of the rare deep subtrees of the largest jobs, so the range
// reaches further up than down.
constexpr double SecondsPerNode = 150e-9;
constexpr double LowFactor = 0.5;
constexpr double HighFactor = 4.0;

} // namespace

JobEstimate estimate_job(const PackingJob& job) {
    JobEstimate estimate;
    estimate.part_effort.reserve(job.plan.parts.size());
    for (const WorkPart& part : job.plan.parts) {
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
    estimate.upper_bound = job.plan.target.rule == TargetRule::FewestFits || job.plan.memo.job != 0;
    return estimate;
}

// The parts go out heaviest first by estimate, and the estimates of small parts fall further
// short of their work than those of large ones (a probe that misses a part's one deep branch
// sees little, and a board whose probes came out high was split again, so the parts kept are
// those whose probes came out low): on the built-in job the tenth of the parts estimated
// lightest did 150 times their estimate, the heaviest tenth 1.8 times. Weighed by the estimate
// alone, the work done runs ahead of the time spent. The weights follow the measured relation
// instead, estimate^0.72, and a twentieth of the mean weight keeps a part that the estimate
// sees as empty from counting as nothing. Against each part's measured time, the share of
// the run it shows done errs less than by the estimate alone or by the estimate plus half
// the mean part (the rule before).
std::vector<std::uint64_t> progress_weights(const JobEstimate& estimate) {
    constexpr double Exponent = 0.72;
    constexpr double MeanShare = 1.0 / 20;
    std::vector<double> scaled(estimate.part_effort.size());
    double sum = 0.0;
    for (std::size_t p = 0; p < scaled.size(); ++p) {
        scaled[p] = std::pow(static_cast<double>(estimate.part_effort[p]), Exponent);
        sum += scaled[p];
    }
    // The weights only show progress: floating point is fine here, unlike in the split. An
    // estimate is at most 2^62, so a weight stays below 2^45 and the sum of the at most 2^19
    // parts below 2^64.
    const double floor = scaled.empty() ? 0.0 : sum / static_cast<double>(scaled.size()) * MeanShare;
    std::vector<std::uint64_t> weights(scaled.size());
    for (std::size_t p = 0; p < scaled.size(); ++p)
        weights[p] = static_cast<std::uint64_t>(std::llround(scaled[p] + floor)) + 1;
    return weights;
}

} // namespace cubepack
