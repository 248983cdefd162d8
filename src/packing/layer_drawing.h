// The layers of a packing drawn side by side as text, optionally in colour.
#pragma once

#include <string>

#include "packing/packing_view.h"

namespace cubepack::packing {

// Contract: returns the lines of the drawing, each ending in "\n": a heading "z=0", "z=1",
// ... over each layer, then rows y = Y - 1 down to y = 0, each holding every layer's row
// with x growing to the right, characters one space apart and layers three spaces apart
// (a layer narrower than its heading is padded to it). With colour, every piece character
// sits on its colour's background (256-colour escapes), '.' stays plain, and the layout stays
// the same column for column.
std::string draw_layers(const PackingView& view, bool colour);

} // namespace cubepack::packing
