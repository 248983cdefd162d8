// `cubepack count`: options, the run and its report.
#include "cli/count_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/count_report.h"
#include "cli/cpu_affinity.h"
#include "cli/output.h"

namespace cubepack::cli {
namespace {

struct CountOptions {
    JobOptions job;
    bool json = false;
};

int run_count(const CountOptions& options) {
    PoolOptions pool;
    pool.workers = options.job.workers;
    const CountRun run = count_packings(pool, options.job.scope);
    if (options.json) return write_output(count_json(run).dump(2) + "\n");
    return write_output(format_count_line(run) + "\n");
}

} // namespace

void add_job_options(CLI::App& sub, JobOptions& job) {
    job.workers = available_cpus();
    sub.add_option("-j,--jobs", job.workers,
                   "Worker threads, 1 to 1024 (default: the CPUs this process may run on, " +
                       std::to_string(job.workers) + " here)")
        ->check(CLI::Range(1, MaxWorkers).description(""))
        ->type_name("N");
    // No group: left out of --help, since only tests and quick checks want a partial job.
    sub.add_option("--items", job.scope.items, "Only the first K work items")
        ->check(CLI::Range(1, 1 << 20).description(""))
        ->group("");
}

void add_count_command(CLI::App& app, CommandTable& commands) {
    auto options = std::make_shared<CountOptions>();
    CLI::App* sub = app.add_subcommand(
        "count", "Count every packing on N workers and print the total, time and rate");
    add_job_options(*sub, options->job);
    sub->add_flag("--json", options->json,
                  "Print one JSON object (total, seconds, rate, workers, parts, per worker) "
                  "instead of the line");
    commands.emplace_back(sub, [options] { return run_count(*options); });
}

} // namespace cubepack::cli
