// `cubepack count`: the whole job on N workers, as one line or one JSON object.
#pragma once

#include "cli/command_line.h"
#include "cli/progress_line.h"
#include "cli/puzzle_option.h"
#include "cli/tracked_run.h"
#include "parallel/packing_job.h"

namespace cubepack::cli {

inline constexpr int MaxWorkers = 1024;

// The options of every subcommand that searches.
struct JobOptions {
    int workers = 1;
    JobScope scope;
    PuzzleChoice puzzle;
};

// -j/--jobs N (default: the available CPUs), --puzzle FILE and the hidden --items K, which
// keeps only the first K work items: a run of a second or so for tests and quick checks.
void add_job_options(CLI::App& sub, JobOptions& job);

// Reads the puzzle the options name, once the command line is parsed. Contract: returns
// ExitSuccess, or ExitUsage after the file's "FILE:LINE: reason" on standard error.
int load_job_puzzle(JobOptions& job);

struct CountOptions {
    JobOptions job;
    bool json = false;
    ProgressMode progress = ProgressMode::Auto;
    TrackingOptions tracking;
};

// Runs count with its options parsed: loads the puzzle, counts (through the journal and the
// shard when there are any) and prints the report. Returns the exit status.
int run_count(CountOptions options);

void add_count_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
