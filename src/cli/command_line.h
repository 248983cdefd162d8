// The command line of cubepack: its subcommands, usage errors and exit statuses.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace cubepack::cli {

// Exit statuses shared by every subcommand.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1; // the run failed, or a check found a problem
inline constexpr int ExitUsage = 2;   // a bad command line, or input that cannot be read

inline constexpr const char* ProgramName = "cubepack";

// A subcommand registers its options on its own CLI::App and leaves here the function
// that runs it once the whole command line has parsed.
using CommandRunner = std::function<int()>;
using CommandTable = std::vector<std::pair<const CLI::App*, CommandRunner>>;

// Runs a subcommand, its failures each one line on standard error: status 1 for an
// exception, and memory that runs out (std::bad_alloc, or a thread that cannot start for
// want of it) stops the program as while the tables are built (fatal_error.h), status 2.
int run_subcommand(const CommandRunner& runner);

// Contract: parses argv, runs the chosen subcommand and returns the exit status. A usage
// error is one line on standard error, then a hint to --help, and status 2.
int run_command_line(int argc, const char* const* argv);

} // namespace cubepack::cli
