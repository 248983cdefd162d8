// Reporting of unrecoverable build failures.
#include "board/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace cubepack {

inline constexpr int FatalExitStatus = 2;

void fatal_error(std::string_view message) {
    // Buffered output goes out first, so it precedes the error on a shared terminal.
    std::fflush(stdout);
    // The precision bounds the read, as a string_view need not end in a null byte.
    std::fprintf(stderr, "cubepack: %.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(FatalExitStatus);
}

void capacity_exceeded(std::string_view what, std::size_t capacity) {
    std::fflush(stdout);
    std::fprintf(stderr, "cubepack: capacity exceeded: %.*s holds at most %zu entries\n",
                 static_cast<int>(what.size()), what.data(), capacity);
    // Exiting does not unwind the stack, so callers' locals are not destroyed.
    std::exit(FatalExitStatus);
}

} // namespace cubepack
