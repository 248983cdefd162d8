// How a count's parts become the number of packings: the methods, their names, Burnside's lemma.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cubepack::puzzle {

// Each packing is counted once with the copies of it that the puzzle's rotations make.
enum class CountMethod : std::uint8_t {
    PieceClasses, // one placement per rotation class of a piece kept: the count is exact
    Burnside,     // each map's kept packings counted; orbits = the mean over the group of them
    All,          // every packing, rotated copies too, with no reduction
    CellClasses,  // one placement per rotation class at a cell the group keeps: exact
};

// What reports, journals and result files call the methods, in the order of the enum.
inline constexpr std::array<std::string_view, 4> MethodNames = {"symmetry-piece", "burnside",
                                                                "all", "symmetry-cell"};

constexpr std::string_view method_name(CountMethod method) {
    const auto index = static_cast<std::size_t>(method);
    return index < MethodNames.size() ? MethodNames[index] : "?";
}

// The method of that name; nullopt for any other text.
constexpr std::optional<CountMethod> parse_method(std::string_view name) {
    for (std::size_t i = 0; i < MethodNames.size(); ++i)
        if (MethodNames[i] == name) return static_cast<CountMethod>(i);
    return std::nullopt;
}

// Burnside's lemma: the packings up to rotation are the packings that each rotation of the
// group leaves unchanged, summed over the group (fixed: one entry a rotation, the identity's
// holding every packing) and divided by its order. nullopt when the sum overflows or does not
// divide, or the group is empty: the counts cannot all be right.
inline std::optional<std::uint64_t> burnside_orbits(std::span<const std::uint64_t> fixed) {
    if (fixed.empty()) return std::nullopt;
    std::uint64_t sum = 0;
    for (const std::uint64_t f : fixed)
        if (__builtin_add_overflow(sum, f, &sum)) return std::nullopt;
    if (sum % fixed.size() != 0) return std::nullopt;
    return sum / fixed.size();
}

} // namespace cubepack::puzzle
