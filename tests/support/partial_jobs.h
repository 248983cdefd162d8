// The tests' partial jobs: cubepack's hidden --items K, which only the test programs have.
#pragma once

#include "cli/job_options.h"

namespace cubepack::test {

// --items takes 1 to this: more than any work list holds, since a piece has at most 24
// orientations at each of 64 cells.
inline constexpr int MaxItems = 1 << 20;

// The hidden --items K (no group: left out of --help): only the first K work items, a run of
// a second or so for a test. The fingerprint names K (journal/job_identity.h), so no journal
// or shard result of a partial job is ever taken for a whole job's.
void add_items_option(CLI::App& sub, JobScope& scope);

// Gives every subcommand that runs a job the option; before the command line is built.
inline void allow_partial_jobs() {
    cli::set_test_scope_options(add_items_option);
}

} // namespace cubepack::test
