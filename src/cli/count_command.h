// `cubepack count`: the whole job on N workers, as one line or one JSON object.
#pragma once

#include "cli/command_line.h"

namespace cubepack::cli {

void add_count_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
