// What the drawings need of a packing of any box: its text form and a colour for each cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "packing/puzzle_packing.h"

namespace cubepack::packing {

struct PackingView {
    puzzle::BoxSize box;
    std::string text; // the text form: a character per cell, '.' outside the target
    // Per cell, its piece's index in Palette, or OutsideCell outside the target.
    std::array<std::uint8_t, puzzle::MaxCells> colour{};
};

// Any puzzle: every copy in its own colour, by its index in rules.copies(), so that two
// identical pieces side by side are told apart.
PackingView view_of(const PuzzleRules& rules, const PuzzlePacking& packing);

} // namespace cubepack::packing
