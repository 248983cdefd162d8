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
    int workers = 1;
    bool json = false;
};

int run_count(const CountOptions& options) {
    PoolOptions pool;
    pool.workers = options.workers;
    const CountRun run = count_packings(pool);
    if (options.json) return write_output(count_json(run).dump(2) + "\n");
    return write_output(format_count_line(run) + "\n");
}

} // namespace

void add_workers_option(CLI::App& sub, int& workers) {
    workers = available_cpus();
    sub.add_option("-j,--jobs", workers,
                   "Worker threads, 1 to 1024 (default: the CPUs this process may run on, " +
                       std::to_string(workers) + " here)")
        ->check(CLI::Range(1, MaxWorkers))
        ->option_text("N");
}

void add_count_command(CLI::App& app, CommandTable& commands) {
    auto options = std::make_shared<CountOptions>();
    CLI::App* sub = app.add_subcommand(
        "count", "Count every packing on N workers and print the total, time and rate");
    add_workers_option(*sub, options->workers);
    sub->add_flag("--json", options->json,
                  "Print one JSON object (total, seconds, rate, workers, parts, per worker) "
                  "instead of the line");
    commands.emplace_back(sub, [options] { return run_count(*options); });
}

} // namespace cubepack::cli
