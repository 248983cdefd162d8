// The target rule of a puzzle's job, a function of its normal form by the probe.
#include "job/target_rule.h"

#include <cstddef>

#include "job/work_items.h"

namespace cubepack {

TargetChoice target_rule_of(const puzzle::Puzzle& normal, const PuzzleLayout& layout) {
    // The rule is a pure function of the normal form: the probe starts where the job does
    // (the pivot's placements, by the same rule on the placements before any symmetry
    // reduction, so that a count by every method takes the same order), and its seed is made
    // of the layout, which the normal form alone decides. So the job's identity, which names
    // the normal form, needs no field of its own for it, and shards and journals of one
    // puzzle always agree on it. The probe's paths, costs and margin are part of that
    // function: a change to them may turn some puzzle's rule, and so its parts, and needs
    // the job format's version raised (journal/job_identity.h).
    ProbeStart start;
    start.direction_threshold = direction_threshold(normal.box.cells());
    start.pivot = choose_pivot(normal, [&layout](int t) {
        return layout.types[static_cast<std::size_t>(t)].placements.size();
    });
    return probe_target_rule(layout, start);
}

} // namespace cubepack
