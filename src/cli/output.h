// Writing a subcommand's result to standard output, with a write error as a failure.
#pragma once

#include <string_view>

namespace cubepack::cli {

// Writes text and flushes; on failure says why on standard error and returns 1, else 0.
int write_output(std::string_view text);

} // namespace cubepack::cli
