// Putting the results of a job's shards and journals back together, checking every part
// was counted exactly once and every input belongs to the same job.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal/job_identity.h"
#include "journal/shard.h"

namespace cubepack::journal {

// One file given to merge: a shard result or a journal, as read.
struct ResultInput {
    std::string name;
    bool journal = false;
    JobIdentity identity;
    Shard shard;
    // A shard result's run; for a journal, its runs one after another (seconds added up,
    // the most workers any of them had). 0 workers: no run of it ended.
    double seconds = 0.0;
    int workers = 0;
    std::vector<PartResult> parts;
    std::string warning; // a journal's torn last line that was dropped
};

// Contract: reads the file at path, a journal when it starts with the journal's first word,
// else a shard result. Throws InputError naming the file (and line) when it cannot be read
// or is neither.
ResultInput read_result_input(const std::string& path);

struct MergeOutcome {
    JobIdentity identity;
    // One line each: inputs of another job, shards given twice or missing, runs that did not
    // finish, parts missing, repeated or counted differently. Empty for a complete set.
    std::vector<std::string> problems;
    std::uint64_t total = 0; // when there are no problems
    std::size_t parts = 0;   // distinct parts counted
    // Each distinct part's result, from the earliest input that has it, in part order; they
    // point into the inputs.
    std::vector<const PartResult*> once;
    // The inputs ran side by side: the longest one's seconds, and all their workers.
    double seconds = 0.0;
    int workers = 0;
};

// Contract: inputs is not empty. Checks them as one set and adds them up.
MergeOutcome merge_results(std::span<const ResultInput> inputs);

// Contract: order is the job's hand-out order, every part once. One line for each input
// that holds a part its shard is not dealt (at most a few parts named each); empty when none.
std::vector<std::string> misplaced_parts(std::span<const ResultInput> inputs,
                                         std::span<const std::uint32_t> order);

// k of the places 0 to n-1 (all n when k >= n), distinct, in the order drawn, from seed alone:
// the same on every machine and build, so that a printed seed names the same parts again.
std::vector<std::size_t> drawn_places(std::uint64_t seed, std::size_t n, std::size_t k);

} // namespace cubepack::journal
