// The target rule of a puzzle's job, a function of its normal form by the probe.
#pragma once

#include "job/target_probe.h"
#include "puzzle/puzzle.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// The target rule below the split for a puzzle in its normal form and its layout (the
// placements of its types, which a choice of cells must hold as bits), chosen by a short
// probe of both rules (job/target_probe.h). It changes the parts and their order, so it
// belongs to the job's identity; the one place it is chosen.
TargetChoice target_rule_of(const puzzle::Puzzle& normal, const PuzzleLayout& layout);

} // namespace cubepack
