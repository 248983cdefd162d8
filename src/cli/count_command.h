// `cubepack count`: the whole job on N workers, as one line or one JSON object.
#pragma once

#include "cli/command_line.h"

namespace cubepack::cli {

inline constexpr int MaxWorkers = 1024;

// -j/--jobs N, shared by every subcommand that searches; defaults to the available CPUs.
void add_workers_option(CLI::App& sub, int& workers);

void add_count_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
