// Whether 60 letters are a packing: each piece once, as a turned copy of itself inside the box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "packing/packing_text.h"

namespace cubepack::packing {

// Contract: returns an empty string when every piece covers exactly the cells of one
// rotation of itself, moved inside the box; otherwise one line saying what is wrong. Since a
// packing gives every cell exactly one letter, a cell "covered twice" shows up as one piece
// with too many cells and another with too few, and is reported as such. Piece counts are
// checked before shapes; of several misshapen pieces the first is named.
std::string check_packing(const Packing& packing);

// Whether exactly these cells (a mask over cells 0..59) are a rotation of the piece moved
// inside the box.
bool is_placement_of(int piece, std::uint64_t cells);

// parse_packing, then check_packing: the problem with one line of text, if any.
TextReading read_packing_line(std::string_view line);

} // namespace cubepack::packing
