// `cubepack count`: options, the run and its report.
#include "cli/count_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/cpu_affinity.h"

namespace cubepack::cli {

struct CountOptions {
    int workers = 0;
    bool json = false;
};

void add_count_command(CLI::App& app, CommandTable& commands) {
    auto options = std::make_shared<CountOptions>();
    options->workers = available_cpus();
    CLI::App* sub = app.add_subcommand("count", "Count every packing with N workers");
    sub->add_option("-j,--jobs", options->workers,
                    "Workers (default: the CPUs this process may use)")
        ->check(CLI::Range(1, 1024));
    sub->add_flag("--json", options->json, "Print one JSON object instead of the line");
    commands.emplace_back(sub, [options] {
        std::printf("count: %d workers\n", options->workers);
        return ExitSuccess;
    });
}

} // namespace cubepack::cli
