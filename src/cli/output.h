// Writing a subcommand's result to standard output, with a write error as a failure.
#pragma once

#include <string_view>

namespace cubepack::cli {

// Flushes standard output; on failure writes "cubepack: cannot write <what>: <reason>" on
// standard error and returns false.
bool flush_output(std::string_view what);

// Writes text and flushes; on failure says why on standard error and returns 1, else 0.
int write_output(std::string_view text);

} // namespace cubepack::cli
