// `cubepack count`: the whole job on N workers, as one line or one JSON object.
#pragma once

#include "cli/command_line.h"
#include "parallel/packing_job.h"

namespace cubepack::cli {

inline constexpr int MaxWorkers = 1024;

// The options of every subcommand that searches.
struct JobOptions {
    int workers = 1;
    JobScope scope;
};

// -j/--jobs N (default: the available CPUs) and the hidden --items K, which keeps only the
// first K work items: a run of a second or so for tests and quick checks.
void add_job_options(CLI::App& sub, JobOptions& job);

void add_count_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
