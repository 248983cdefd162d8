// Writes each row of each layer, letters one space apart, layers three spaces apart.
#include "packing/layer_drawing.h"

#include "packing/piece_colours.h"

namespace cubepack::packing {
namespace {

constexpr std::string_view LayerGap = "   ";

std::string letter_cell(int piece, bool colour) {
    std::string cell(1, piece_letter(piece));
    if (!colour) return cell;
    const int background = terminal_colour(PieceColours[static_cast<std::size_t>(piece)]);
    return "\x1b[30;48;5;" + std::to_string(background) + "m" + cell + "\x1b[0m";
}

} // namespace

std::string draw_layers(const Packing& packing, bool colour) {
    // A layer row is 2 * BoxX - 1 columns wide: "A B C".
    constexpr int LayerWidth = 2 * BoxX - 1;
    std::string out;
    for (int z = 0; z < BoxZ; ++z) {
        std::string heading = "z=" + std::to_string(z);
        if (z + 1 < BoxZ) heading.resize(LayerWidth + LayerGap.size(), ' ');
        out += heading;
    }
    out += '\n';
    for (int y = BoxY - 1; y >= 0; --y) {
        for (int z = 0; z < BoxZ; ++z) {
            if (z > 0) out += LayerGap;
            for (int x = 0; x < BoxX; ++x) {
                if (x > 0) out += ' ';
                out += letter_cell(packing.pieces[static_cast<std::size_t>(cell_index(x, y, z))],
                                   colour);
            }
        }
        out += '\n';
    }
    return out;
}

} // namespace cubepack::packing
