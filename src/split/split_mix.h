// splitmix64: the one pseudo-random generator of the project, fixed so that every draw is the same everywhere.
#pragma once

#include <cstdint>

namespace cubepack {

// No library engine or distribution: their results may differ from one standard library to
// another, and the split's probes, the rule's probe and merge's recount draws must not.
struct SplitMix64 {
    std::uint64_t state = 0;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Below n by the remainder: slightly uneven for huge n, which an estimate does not mind.
    // A power of two is taken by its mask, the same remainder without a division: the
    // split's reservoir draws below 1, 2, 3, 4, ... at each step.
    std::uint64_t below(std::uint64_t n) {
        const std::uint64_t x = next();
        return (n & (n - 1)) == 0 ? x & (n - 1) : x % n;
    }
};

} // namespace cubepack
