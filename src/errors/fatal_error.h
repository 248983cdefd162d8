// The one way the program stops on a broken capacity or a failed allocation.
#pragma once

#include <cstddef>
#include <string_view>

namespace cubepack {

// The name that starts every fatal message, so that a user running several of the programs
// can tell which one stopped. main sets it before anything can fail; until then it is
// "cubepack". The text must outlive the run (a string literal).
void set_fatal_error_program(const char* program_name);

// Writes "<program>: <message>" as one line on standard error and exits with status 2.
// Used only while tables are built, never in the search.
[[noreturn]] void fatal_error(std::string_view message);

// Stops with "<program>: capacity exceeded: <what> holds at most <capacity> entries".
[[noreturn]] void capacity_exceeded(std::string_view what, std::size_t capacity);

// Guards one write into a fixed-size table: index must lie below capacity.
inline void check_capacity(std::size_t index, std::size_t capacity, std::string_view what) {
    if (index >= capacity) [[unlikely]]
        capacity_exceeded(what, capacity);
}

} // namespace cubepack
