// How finely a job is split into parts: the rule, part of the job's identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cubepack {

// How finely the job is split: the split goes down while a part's estimated work is more
// than 1/parts of the job's (and more than min_work search nodes), or, in a larger job,
// while it is fewer than first_steps below its item; a part's estimate is the mean of
// probes random paths down its search. Part of the job's identity: another rule gives other
// parts.
struct SplitRule {
    std::uint32_t parts = 5000;
    std::uint32_t probes = 4;
    std::uint64_t min_work = std::uint64_t{1} << 16;
    // Steps below an item that the split takes at least, in a job of more than parts times
    // min_work.
    std::int32_t first_steps = 2;
    // Whether a step may branch on the empty cell that the fewest places cover, wherever it
    // is: for a job whose search below chooses its cells so (TargetRule::FewestFits).
    bool fewest_cell = false;

    friend bool operator==(const SplitRule&, const SplitRule&) = default;
};

// The rule's name and parameters, as the job's fingerprint hashes them; classes: whether the
// first step takes the rotation classes at a cell (CellClasses).
std::string split_rule_text(const SplitRule& rule, bool classes = false);

// At most this many parts; a job that would split into more is split again with a coarser
// threshold, so the split stays small against the count and a journal's part count far
// below its bound.
inline constexpr std::size_t MaxSplitParts = std::size_t{1} << 19;

} // namespace cubepack
