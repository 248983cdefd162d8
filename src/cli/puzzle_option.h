// The puzzle that `--puzzle FILE` names, or the built-in one, for check and show.
#pragma once

#include <optional>
#include <string>

#include "puzzle/puzzle.h"

namespace cubepack::cli {

// Contract: the built-in puzzle for an empty path, else the file's puzzle. A file that is no
// puzzle gives nothing, after its "FILE:LINE: reason" on standard error: the caller stops
// with a usage error.
std::optional<puzzle::Puzzle> chosen_puzzle(const std::string& path);

} // namespace cubepack::cli
