// `cubepack bench`: a warm-up and R checked, timed runs of the whole job in one process.
#pragma once

#include <span>

#include "cli/command_line.h"

namespace cubepack::cli {

struct Spread {
    double min = 0.0;
    double median = 0.0;
    double max = 0.0;
};

// Min, median (the mean of the middle two for an even count) and max of a non-empty list.
Spread spread_of(std::span<const double> values);

void add_bench_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
