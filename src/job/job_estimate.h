// What a prepared job is estimated to cost, part by part and in all: for a dry run and for
// the remaining time of a run in progress.
#pragma once

#include <cstdint>
#include <vector>

#include "job/packing_job.h"

namespace cubepack {

// The estimate of every part comes from estimate_effort (split/split_seeds.h), the one
// home of a part's weight; this is the one place that turns those weights into the job's.
struct JobEstimate {
    std::vector<std::uint64_t> part_effort; // by part number: estimated search nodes
    std::uint64_t total_effort = 0;         // their sum
    // One core's time for the search, from the nodes at the measured cost of one, and the
    // range that the examples' real times fell in: a figure to plan by, never a promise.
    double seconds = 0.0;
    double seconds_low = 0.0;
    double seconds_high = 0.0;
    // Whether the search below the split chooses its target by the fewest fits, or counts
    // through a memo of late-stage boards: the split's probes walk the first-empty-cell
    // search and see each board, so the time is then an upper figure.
    bool upper_bound = false;
};

JobEstimate estimate_job(const PackingJob& job);

// What a progress line weighs the parts done by, by part number: each part's effort drawn
// towards the measured work of parts so estimated (job_estimate.cpp), and at least one, so
// that a part in which the estimate sees no further step still counts once it is done.
std::vector<std::uint64_t> progress_weights(const JobEstimate& estimate);

} // namespace cubepack
