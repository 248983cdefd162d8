// Reporting of unrecoverable build failures.
#include "errors/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace cubepack {
namespace {

inline constexpr int FatalExitStatus = 2;

// Set once by main before any thread starts, read only on the way out.
const char* FatalProgramName = "cubepack";

} // namespace

void set_fatal_error_program(const char* program_name) {
    FatalProgramName = program_name;
}

void fatal_error(std::string_view message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %.*s\n", FatalProgramName, static_cast<int>(message.size()),
                 message.data());
    std::exit(FatalExitStatus);
}

void capacity_exceeded(std::string_view what, std::size_t capacity) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: capacity exceeded: %.*s holds at most %zu entries\n",
                 FatalProgramName, static_cast<int>(what.size()), what.data(), capacity);
    std::exit(FatalExitStatus);
}

} // namespace cubepack
