// Writes each row of each layer, characters one space apart, layers three spaces apart.
#include "packing/layer_drawing.h"

#include <algorithm>

#include "packing/piece_colours.h"

namespace cubepack::packing {
namespace {

constexpr std::string_view LayerGap = "   ";

void append_cell(std::string& out, char character, std::uint8_t colour_index, bool colour) {
    if (!colour || colour_index == OutsideCell) {
        out += character;
        return;
    }
    const int background = terminal_colour(palette_colour(colour_index));
    out += "\x1b[30;48;5;" + std::to_string(background) + "m";
    out += character;
    out += "\x1b[0m";
}

} // namespace

std::string draw_layers(const PackingView& view, bool colour) {
    const puzzle::BoxSize box = view.box;
    // A layer row is 2X - 1 columns wide, "A B C", unless the heading is wider.
    const std::size_t row_width = static_cast<std::size_t>(2 * box.x - 1);
    const std::size_t width = std::max(row_width, ("z=" + std::to_string(box.z - 1)).size());
    std::string out;
    for (int z = 0; z < box.z; ++z) {
        std::string heading = "z=" + std::to_string(z);
        if (z + 1 < box.z) heading.resize(width + LayerGap.size(), ' ');
        out += heading;
    }
    out += '\n';
    for (int y = box.y - 1; y >= 0; --y) {
        for (int z = 0; z < box.z; ++z) {
            if (z > 0) out += LayerGap;
            for (int x = 0; x < box.x; ++x) {
                if (x > 0) out += ' ';
                const auto c = static_cast<std::size_t>(box.cell({x, y, z}));
                append_cell(out, view.text[c], view.colour[c], colour);
            }
            if (z + 1 < box.z) out.append(width - row_width, ' ');
        }
        out += '\n';
    }
    return out;
}

} // namespace cubepack::packing
