// `cubepack check`: checks packings in the text form, line by line, and finds repeats.
#pragma once

#include "cli/command_line.h"

namespace cubepack::cli {

void add_check_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
