// `cubepack show`: draws packings as five layers in the terminal, and one as an SVG picture.
#pragma once

#include "cli/command_line.h"

namespace cubepack::cli {

void add_show_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
