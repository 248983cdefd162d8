// `cubepack info`: a dry run that says what a count of the puzzle would do, without searching.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "cli/command_line.h"
#include "cli/puzzle_option.h"

namespace cubepack::cli {

// The facts of the prepared job, as `info --json` prints them (docs/man/cubepack.1 names
// every key). Contract: the puzzle in choice is loaded (load_puzzle) into scope.
nlohmann::ordered_json job_info(const PuzzleChoice& choice, const JobScope& scope);

// The same facts in the human form: a few aligned sections.
std::string format_job_info(const nlohmann::ordered_json& info);

void add_info_command(CLI::App& app, CommandTable& commands);

} // namespace cubepack::cli
