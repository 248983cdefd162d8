// Summing the parts' estimated effort into the job's.
#include "parallel/job_estimate.h"

#include <limits>

namespace cubepack {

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
    return estimate;
}

std::vector<std::uint64_t> progress_weights(const JobEstimate& estimate) {
    std::vector<std::uint64_t> weights(estimate.part_effort);
    for (std::uint64_t& w : weights) w = w == std::numeric_limits<std::uint64_t>::max() ? w : w + 1;
    return weights;
}

} // namespace cubepack
