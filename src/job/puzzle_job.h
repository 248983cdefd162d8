// A puzzle's job, the built-in one's too: its tables, the counting method, the pivot and the
// split of its work.
#pragma once

#include "job/packing_job.h"

namespace cubepack {

// Contract: puzzle passed the reader's checks. Builds its tables, chooses the method, the
// symmetry piece and the pivot (the file's choices first), and splits its work list.
PackingJob prepare_puzzle_job(const puzzle::Puzzle& puzzle, const JobScope& scope);

// The target rule below the split for a puzzle in its normal form and its layout (the
// placements of its types, which a choice of cells must hold as bits), chosen by a short
// probe of both rules (job/target_probe.h). It changes the parts and their order, so it
// belongs to the job's identity; the one place it is chosen.
TargetChoice target_rule_of(const puzzle::Puzzle& normal, const PuzzleLayout& layout);

// The built-in puzzle's own file on the same tables, searched in the order of the built-in
// tables: the same parts, the same counts, the same lines in the same order. Its split is
// made from the file as filed, not from its normal form.
PackingJob prepare_builtin_job(const JobScope& scope);

} // namespace cubepack
