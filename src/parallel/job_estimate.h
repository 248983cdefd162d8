// What a prepared job is estimated to cost, part by part and in all: for a dry run and for
// the remaining time of a run in progress.
#pragma once

#include <cstdint>
#include <vector>

#include "parallel/packing_job.h"

namespace cubepack {

// The estimate of every part comes from estimate_effort (parallel/work_parts.h), the one
// home of a part's weight; this is the one place that turns those weights into the job's.
struct JobEstimate {
    std::vector<std::uint64_t> part_effort; // by part number
    std::uint64_t total_effort = 0;         // their sum: a relative figure, no unit yet
};

JobEstimate estimate_job(const PackingJob& job);

// What a progress line weighs the parts done by, by part number: each part's effort plus one,
// so that a part in which the estimate sees no further step still counts once it is done.
std::vector<std::uint64_t> progress_weights(const JobEstimate& estimate);

} // namespace cubepack
