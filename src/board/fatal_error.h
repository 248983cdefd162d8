// The one way the program stops on a broken capacity or a failed allocation.
#pragma once

#include <cstddef>
#include <string_view>

namespace cubepack {

// Writes "cubepack: <message>" as one line on standard error and exits with status 2.
// Used only while tables are built, never in the search.
[[noreturn]] void fatal_error(std::string_view message);

// Stops with "capacity exceeded: <what> holds at most <capacity> entries".
[[noreturn]] void capacity_exceeded(std::string_view what, std::size_t capacity);

// Guards one write into a fixed-size table: index must lie below capacity.
inline void check_capacity(std::size_t index, std::size_t capacity, std::string_view what) {
    if (index >= capacity) [[unlikely]]
        capacity_exceeded(what, capacity);
}

} // namespace cubepack
