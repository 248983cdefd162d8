// --puzzle FILE and --all: which puzzle a subcommand works on, and how a search counts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "job/packing_job.h"
#include "puzzle/puzzle.h"

namespace cubepack::cli {

struct PuzzleChoice {
    std::string path; // empty: the built-in puzzle
    bool all = false;
    std::shared_ptr<const puzzle::Puzzle> puzzle; // read by load_puzzle
};

// --puzzle FILE on any subcommand that needs a puzzle; --all too when it counts.
void add_puzzle_option(CLI::App& sub, PuzzleChoice& choice);
void add_all_option(CLI::App& sub, PuzzleChoice& choice);

// Reads the named file, or takes the built-in puzzle's own file when --all asks for what the
// built-in tables cannot count, and points scope at it. Contract: returns ExitSuccess, or
// writes "FILE:LINE: reason" on standard error and returns ExitUsage.
int load_puzzle(PuzzleChoice& choice, JobScope& scope);

// For check and show, which read packings rather than search: the built-in puzzle for an
// empty path, else the file's puzzle. A file that is no puzzle gives nothing, after its
// "FILE:LINE: reason" on standard error: the caller stops with ExitUsage.
std::optional<puzzle::Puzzle> chosen_puzzle(const std::string& path);

// For list, show and check, which write or read packings in their text form: ExitSuccess,
// or, for a puzzle with more pieces than the text form has characters, "FILE: reason" on
// standard error and ExitUsage.
int require_text_form(const puzzle::Puzzle& puzzle, const std::string& path);

// What the JSON output names the puzzle by: its path, or "built-in".
std::string puzzle_label(const PuzzleChoice& choice);

} // namespace cubepack::cli
