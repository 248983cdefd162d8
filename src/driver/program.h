// The run shared by both programs: banner, timed build and search, report, release.
#pragma once

#include <cstdint>

#include "search/work_list.h"

namespace cubepack {

// Searches the whole queue from the start node and returns the solution total.
using SearchPhase = std::uint32_t (*)(WorkQueue& queue, PieceSetNode start);

// Contract: runs the program once and returns its exit status: 0 when every line reached
// standard output, 1 (after a one-line message on standard error naming program_name)
// when writing it failed or the search phase could not run. Fatal build errors exit with
// status 2 from inside, their message also naming program_name.
int run_program(const char* program_name, SearchPhase phase);

} // namespace cubepack
