// The whole job for cubepack: tables, work list and parts, counted on N workers and timed.
#pragma once

#include <cstdint>
#include <vector>

#include "parallel/part_pool.h"
#include "parallel/work_parts.h"

namespace cubepack {

// The built tables' view of the job. The tables stay until release_job.
struct PackingJob {
    PieceSetNode start = nullptr;
    const CellSet* list = nullptr;    // the sorted work list, zero-terminated
    std::vector<WorkPart> parts;      // in list order: a part's number is its place here
    std::vector<std::uint32_t> order; // the order the parts are handed out in
};

// Contract: the tables are not built (or were released). Builds them without writing the
// benchmark programs' third line, then the work list, the parts and their order.
PackingJob prepare_job(int split_depth = DefaultSplitDepth);

// Releases everything prepare_job built.
void release_job();

struct CountRun {
    std::uint64_t total = 0;
    double seconds = 0.0; // wall time of the table build and the search
    std::size_t parts = 0;
    PoolResult pool;
};

// Contract: builds the tables, counts every part on the given workers, releases the tables
// and returns the figures; tick, when set, sees the progress about ten times a second.
CountRun count_packings(const PoolOptions& options);

} // namespace cubepack
