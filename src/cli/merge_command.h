// `cubepack merge`: the shards' results and journals of one job, checked and added up.
#pragma once

#include "cli/command_line.h"

namespace cubepack::cli {

void add_merge_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
