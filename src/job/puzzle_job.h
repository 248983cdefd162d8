// A puzzle's job, the built-in one's too, put together: tables, method, pivot and split.
#pragma once

#include "job/packing_job.h"

namespace cubepack {

// Contract: puzzle passed the reader's checks. Builds its tables, chooses the method, the
// symmetry piece and the pivot (the file's choices first), and splits its work list.
PackingJob prepare_puzzle_job(const puzzle::Puzzle& puzzle, const JobScope& scope);

// The built-in puzzle's own file on the same tables, searched in the order of the built-in
// tables: the same parts, the same counts, the same lines in the same order. Its split is
// made from the file as filed, not from its normal form.
PackingJob prepare_builtin_job(const JobScope& scope);

} // namespace cubepack
