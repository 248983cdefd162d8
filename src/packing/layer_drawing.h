// The five layers of a packing drawn side by side as text, optionally in colour.
#pragma once

#include <string>

#include "packing/packing_text.h"

namespace cubepack::packing {

// Contract: returns the lines of the drawing, each ending in "\n": a heading "z=0" .. "z=4",
// then rows y = 3 down to y = 0, each holding the five layers' rows with x growing to the
// right. With colour, every letter sits on its piece's background (256-colour escapes) and
// the layout stays the same column for column.
std::string draw_layers(const Packing& packing, bool colour);

} // namespace cubepack::packing
