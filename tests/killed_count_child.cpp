// A count that kills itself with SIGKILL, as a crash would, once its journal holds a given
// number of this run's parts: the resume tests stop a run here and go on with cubepack.
// It takes count's job and journal options, the tests' --items, and --kill-after N.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdint>

#include "errors/fatal_error.h"
#include "cli/count_command.h"
#include "cli/tracked_run.h"
#include "support/partial_jobs.h"

int main(int argc, char** argv) {
    using namespace cubepack::cli;
    cubepack::set_fatal_error_program("killed_count_child");
    cubepack::test::allow_partial_jobs(); // the resume tests count a few items
    CLI::App app{"cubepack count, killed part-way", "killed_count_child"};
    CountOptions options;
    options.progress = ProgressMode::Never;
    add_job_options(app, options.job);
    add_tracking_options(app, options.tracking, true);
    std::uint64_t kill_after = 0;
    app.add_option("--kill-after", kill_after, "Parts in the journal before the kill")
        ->required()
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);
    // Only after the sync that puts the part on disk, as a crash between two parts would.
    options.tracking.after_recorded = [kill_after](std::uint64_t recorded) {
        if (recorded == kill_after) std::raise(SIGKILL);
    };
    return run_count(options);
}
