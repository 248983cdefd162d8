// Remembers every valid packing seen, by canonical form, to spot repeats and rotated copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "packing/packing_text.h"

namespace cubepack::packing {

// Where a line came from: the number of its input (as the caller counts them) and its line.
struct LinePlace {
    std::uint32_t input = 0;
    std::uint64_t line = 0;
};

struct Repeat {
    LinePlace first; // where the packing was seen first
    std::string how; // how the repeat relates to it: "the same packing", "turned ..."
};

class DuplicateFinder {
public:
    // Contract: records a valid packing seen at place, or, when it or a rotated copy was
    // recorded before, leaves the record as it was and returns the first sighting. Memory
    // grows by one entry per distinct packing, about 70 bytes.
    std::optional<Repeat> add(const Packing& packing, LinePlace place);

    [[nodiscard]] std::size_t distinct() const { return seen_.size(); }

private:
    // Four bits a cell: 240 bits in four words, half the room of the letters themselves.
    using PackedPacking = std::array<std::uint64_t, 4>;
    struct PackedHash {
        std::size_t operator()(const PackedPacking& p) const noexcept;
    };
    struct Sighting {
        LinePlace place;
        std::uint8_t rotation = 0; // the box rotation that turned it into its canonical form
    };

    std::unordered_map<PackedPacking, Sighting, PackedHash> seen_;
};

} // namespace cubepack::packing
