// Whole-number estimates that saturate far below the top, the same on every machine.
// Its functions lie in an anonymous namespace, so that each source has its own copies: the
// compiler then sees every call of them and inlines them as it does within one file.
#pragma once

#include <cstdint>

namespace cubepack {
namespace {

// The estimates are whole numbers of search nodes, saturating far below the top, so that
// they come out the same from every compiler and machine (no floating point).
constexpr std::uint64_t MaxEstimate = std::uint64_t{1} << 62;

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a >= MaxEstimate - b ? MaxEstimate : a + b;
}
// By the exact product, not by a division: a probe takes one at each step.
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) || product > MaxEstimate ? MaxEstimate : product;
}

} // namespace
} // namespace cubepack
