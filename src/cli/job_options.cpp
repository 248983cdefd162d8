// The options of every subcommand that searches, and the puzzle they name.
#include "cli/job_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>

#include "cli/cpu_affinity.h"
#include "cli/number_option.h"

namespace cubepack::cli {

void add_job_options(CLI::App& sub, JobOptions& job) {
    job.workers = std::min(available_cpus(), MaxWorkers);
    sub.add_option("-j,--jobs", job.workers,
                   "Worker threads, 1 to " + std::to_string(MaxWorkers) +
                       " (default: the CPUs this process may run on, " +
                       std::to_string(job.workers) + " here)")
        ->check(whole_number(1, MaxWorkers))
        ->type_name("N");
    add_puzzle_option(sub, job.puzzle);
    // No group: left out of --help, since only tests and quick checks want a partial job.
    sub.add_option("--items", job.scope.items, "Only the first K work items")
        ->check(whole_number(1, MaxItems))
        ->group("");
}

int load_job_puzzle(JobOptions& job) {
    return load_puzzle(job.puzzle, job.scope);
}

} // namespace cubepack::cli
