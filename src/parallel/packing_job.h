// The whole job for cubepack: tables, work list and parts, counted on N workers and timed.
#pragma once

#include <cstdint>
#include <vector>

#include "parallel/part_pool.h"
#include "parallel/work_parts.h"

namespace cubepack {

// The number of packings of the built-in box and pieces, each counted once with its rotated
// copies: a signature that every run must reproduce.
inline constexpr std::uint64_t BuiltInPackings = 409963;

// The built tables' view of the job. The tables stay until release_job.
struct PackingJob {
    std::int32_t pivot = 0;        // the piece whose placements are the work items
    PieceSetNode start = nullptr;  // the node of the other pieces
    const CellSet* list = nullptr; // the sorted work list, zero-terminated
    std::vector<WorkPart> parts;   // in list order: a part's number is its place here
};

// Which part of the job to run: all of it, or only the first work items (a quick run for
// checks and tests; 0 means every item).
struct JobScope {
    std::uint32_t items = 0;
    int split_depth = DefaultSplitDepth;
};

// Contract: the tables are not built (or were released). Builds them without writing the
// benchmark programs' third line, then the work list and the parts of the items in scope.
PackingJob prepare_job(const JobScope& scope = {});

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
CountRun count_packings(const PoolOptions& options, const JobScope& scope = {});

} // namespace cubepack
