// The options of every subcommand that searches: the workers and the puzzle.
#pragma once

#include "cli/command_line.h"
#include "cli/puzzle_option.h"
#include "journal/job_identity.h"
#include "job/packing_job.h"

namespace cubepack::cli {

// -j takes 1 to this; the journal and shard result readers hold to the same bound.
using journal::MaxWorkers;

struct JobOptions {
    int workers = 1;
    JobScope scope;
    PuzzleChoice puzzle;
};

// The workers a job runs on unless -j says otherwise: the CPUs this process may run on, up
// to MaxWorkers.
int default_workers();

// -j/--jobs N (default: default_workers()), --puzzle FILE and the test options, if any.
void add_job_options(CLI::App& sub, JobOptions& job);

// Options that narrow a job to a part of it, for tests. cubepack has none, so every job it
// counts and every journal and shard result it writes is a whole job's; the test programs'
// build of it (tests/support/partial_jobs.h) adds a hidden --items K, the first K work items
// only, which the fingerprint names. Set before the command line is built.
using TestScopeOptions = void (*)(CLI::App& sub, JobScope& scope);
void set_test_scope_options(TestScopeOptions add);

// The test options alone, for a subcommand that takes a job's scope without its workers.
void add_test_scope_options(CLI::App& sub, JobScope& scope);

// The identity of the prepared job in scope: what its journals and shard results carry.
journal::JobIdentity job_identity(const JobScope& scope, const PackingJob& job);

// One part's whole result, as a journal records it: with Burnside, its fixed counts too.
journal::PartResult part_result(const PackingJob& job, std::uint32_t part);

// Reads the puzzle the options name, once the command line is parsed. Contract: returns
// ExitSuccess, or ExitUsage after the file's "FILE:LINE: reason" on standard error.
int load_job_puzzle(JobOptions& job);

} // namespace cubepack::cli
