// Solution counters: one per searching thread, each on its own cache line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace cubepack {

inline constexpr std::size_t CacheLine = 64;

// The searches bind their counter at compile time (a template argument), so the recursion
// carries no counter argument and an increment is one add to a fixed address. The
// alignment keeps two workers' counters off each other's cache line.
struct alignas(CacheLine) SolutionCounter {
    std::uint32_t value = 0;
};

inline SolutionCounter MainCounter;    // the single-threaded program's counter
inline SolutionCounter WorkerACounter; // the two workers of the threaded program
inline SolutionCounter WorkerBCounter;

} // namespace cubepack
