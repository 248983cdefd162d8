// A picture of one packing as SVG: the box exploded layer by layer, and the flat layers beside.
#pragma once

#include <string>

#include "packing/packing_view.h"

namespace cubepack::packing {

// Contract: a complete SVG 1.1 document (no scripts, no external references). On the left,
// an isometric view of the box with its layers lifted apart, every cube drawn with three
// shades of its piece's colour and the cells outside the target left empty; on the right,
// the layers z = 0, 1, ... as in the terminal drawing (x across, y up), lettered and with
// heavy lines between pieces; the text form underneath. The same input always gives the
// same bytes.
std::string svg_picture(const PackingView& view);

} // namespace cubepack::packing
