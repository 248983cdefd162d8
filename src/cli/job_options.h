// The options of every subcommand that searches: workers, puzzle, and a partial job for checks.
#pragma once

#include "cli/command_line.h"
#include "cli/puzzle_option.h"
#include "journal/job_identity.h"
#include "job/packing_job.h"

namespace cubepack::cli {

// -j takes 1 to this; the journal and shard result readers hold to the same bound.
using journal::MaxWorkers;
// --items takes 1 to this: more than any work list holds, since a piece has at most 24
// orientations at each of 64 cells.
inline constexpr int MaxItems = 1 << 20;

struct JobOptions {
    int workers = 1;
    JobScope scope;
    PuzzleChoice puzzle;
};

// The workers a job runs on unless -j says otherwise: the CPUs this process may run on, up
// to MaxWorkers.
int default_workers();

// -j/--jobs N (default: default_workers()), --puzzle FILE and the hidden --items K, which
// keeps only the first K work items: a run of a second or so for tests and quick checks.
void add_job_options(CLI::App& sub, JobOptions& job);

// The hidden --items K alone, for a subcommand that takes a job's scope without its workers.
void add_items_option(CLI::App& sub, JobScope& scope);

// The identity of the prepared job in scope: what its journals and shard results carry.
journal::JobIdentity job_identity(const JobScope& scope, const PackingJob& job);

// One part's whole result, as a journal records it: with Burnside, its fixed counts too.
journal::PartResult part_result(const PackingJob& job, std::uint32_t part);

// Reads the puzzle the options name, once the command line is parsed. Contract: returns
// ExitSuccess, or ExitUsage after the file's "FILE:LINE: reason" on standard error.
int load_job_puzzle(JobOptions& job);

} // namespace cubepack::cli
