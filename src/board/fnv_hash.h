// The FNV hashes that name jobs, seal journal lines and seed the probes, in every room.
#pragma once

#include <cstdint>
#include <string_view>

namespace cubepack {

// FNV's 64-bit offset basis and prime, written out here rather than taken from a library, so
// that no fingerprint, seal or seed ever changes with one.
inline constexpr std::uint64_t FnvOffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t FnvPrime = 0x100000001b3ULL;

// 64-bit FNV-1a, fed byte by byte: text as it is, a number as its eight bytes, lowest first.
struct Fnv1a64 {
    std::uint64_t value = FnvOffsetBasis;

    constexpr void add_byte(std::uint8_t byte) { value = (value ^ byte) * FnvPrime; }
    constexpr void add_bytes(std::string_view bytes) {
        for (const char c : bytes) add_byte(static_cast<std::uint8_t>(c));
    }
    constexpr void add_word(std::uint64_t word) {
        for (int i = 0; i < 8; ++i, word >>= 8) add_byte(static_cast<std::uint8_t>(word));
    }
};

constexpr std::uint64_t fnv1a64(std::string_view bytes) {
    Fnv1a64 h;
    h.add_bytes(bytes);
    return h.value;
}

// FNV-1a's step taken once per 64-bit word rather than once per byte, from the offset basis
// xor-ed with a seed: a word hash in FNV's style, not FNV-1a, whose values it does not give.
// It is cheap on a board's words, and the split's probes are seeded by it, so its values are
// part of every split (journal/job_identity.h).
struct FnvWordHash {
    std::uint64_t value;

    constexpr explicit FnvWordHash(std::uint64_t seed) : value(FnvOffsetBasis ^ seed) {}
    constexpr void add(std::uint64_t word) { value = (value ^ word) * FnvPrime; }
};

} // namespace cubepack
