// Repeats and rotated copies among the packings of any puzzle, by canonical form under its group.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "packing/puzzle_packing.h"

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

struct PuzzleCanonicalForm {
    PuzzlePacking packing;    // the least of the turned packings, compared cell by cell
    std::size_t rotation = 0; // the index in rules.group() of a rotation that gives it
};

// Two packings are copies of each other under the puzzle's rotations exactly when their
// canonical forms are equal; the copies of a type are numbered anew in every turned packing,
// so swapping two identical pieces changes nothing.
PuzzleCanonicalForm canonical_form(const PuzzleRules& rules, const PuzzlePacking& packing);

class PuzzleDuplicateFinder {
public:
    // Contract: rules outlives the finder. With rotated_copies_distinct (the packings of
    // list --all), only the same packing is a repeat, not a rotated copy of it.
    explicit PuzzleDuplicateFinder(const PuzzleRules& rules, bool rotated_copies_distinct = false);

    // Contract: records a valid packing seen at place, or, when it or a rotated copy was
    // recorded before, leaves the record as it was and returns the first sighting. Memory
    // grows by one entry per distinct packing, about 90 bytes.
    std::optional<Repeat> add(const PuzzlePacking& packing, LinePlace place);

    [[nodiscard]] std::size_t distinct() const { return seen_.size() + seen_wide_.size(); }

private:
    // A copy's number in as few bits as the copies need, for the target's cells only (the
    // others are the same in every packing): up to 64 cells of 6 bits in the small key that
    // most puzzles need, any board in the words of a wide key.
    using WideKey = std::array<std::uint64_t, puzzle::MaxCells * 8 / 64>;
    using Key = std::array<std::uint64_t, 6>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
        std::size_t operator()(const std::string& key) const noexcept;
    };
    struct Sighting {
        LinePlace place;
        std::uint8_t rotation = 0;
    };

    [[nodiscard]] WideKey pack(const PuzzlePacking& packing) const;
    [[nodiscard]] PuzzlePacking unpack(const WideKey& key) const;
    // The first sighting of key, entered now with sighting when there is none.
    std::optional<Sighting> find_or_add(const WideKey& key, Sighting sighting);

    const PuzzleRules& rules_;
    bool rotated_copies_distinct_ = false;
    int bits_ = 1;
    std::size_t words_ = 1; // of a key
    std::unordered_map<Key, Sighting, KeyHash> seen_;
    std::unordered_map<std::string, Sighting, KeyHash> seen_wide_; // the key's bytes
};

} // namespace cubepack::packing
