// `cubepack count`: the whole job on N workers, as one line or one JSON object.
#pragma once

#include "cli/command_line.h"
#include "cli/job_options.h"
#include "cli/progress_line.h"
#include "cli/tracked_run.h"

namespace cubepack::cli {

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
