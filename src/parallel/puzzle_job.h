// A puzzle file's job: its tables, the counting method, the pivot and the split of its work.
#pragma once

#include "parallel/packing_job.h"

namespace cubepack {

// Contract: puzzle passed the reader's checks. Builds its tables, chooses the method, the
// symmetry piece and the pivot (the file's choices first), and splits its work list.
PackingJob prepare_puzzle_job(const puzzle::Puzzle& puzzle, const JobScope& scope);

} // namespace cubepack
