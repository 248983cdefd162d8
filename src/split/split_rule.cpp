// The split rule's text, as the job's fingerprint hashes it.
#include "split/split_rule.h"

#include "split/part_estimate.h"

namespace cubepack {

// The constants stand beside the rule's own fields because they too steer the estimates, and so
// where the split stops. Changing any word or number here changes the text that is hashed, even if
// the parts stay the same.
std::string split_rule_text(const SplitRule& rule, bool classes) {
    // Without classes the prefix is empty and adds nothing to the text. The std::string around the
    // choice is needed: two plain literals cannot be joined with +.
    return std::string(classes ? "the classes at the kept cell first, " : "") +
           "fewest-first 2, forced pieces first: parts " + std::to_string(rule.parts) + ", probes " +
           std::to_string(rule.probes) + " as " + std::to_string(StrataPerProbe) +
           " strata each at the first step (seeds " + std::to_string(SeedProbes) + " in all" +
           ", near the threshold x" + std::to_string(RecheckProbeFactor) + " from 1/" +
           std::to_string(RecheckShare) + "), a seed walked whole up to " +
           std::to_string(WalkNodesPerStratum) + " nodes per stratum, min work " +
           std::to_string(rule.min_work) +
           ", first steps " + std::to_string(rule.first_steps) + " in a job above parts x min work";
}

} // namespace cubepack
