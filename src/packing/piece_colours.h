// One colour per piece letter, shared by the terminal drawing and the SVG picture.
#pragma once

#include <array>
#include <cstdint>

#include "board/pieces.h"

namespace cubepack::packing {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Light, well separated hues, so that black letters read on every one of them. Each channel
// is a level of the terminal's 6 x 6 x 6 colour cube, so the terminal shows the very colour
// of the picture rather than a near one.
inline constexpr std::array<Colour, PieceCount> PieceColours{{
    {255, 95, 95},   // A red
    {255, 175, 0},   // B orange
    {255, 255, 95},  // C yellow
    {135, 215, 0},   // D lime
    {0, 175, 95},    // E green
    {0, 215, 215},   // F cyan
    {95, 135, 255},  // G blue
    {175, 95, 255},  // H violet
    {255, 95, 215},  // I magenta
    {175, 135, 95},  // J brown
    {175, 175, 175}, // K grey
    {255, 175, 215}, // L pink
}};

// The index of a channel value in the colour cube's levels 0, 95, 135, 175, 215, 255.
constexpr int cube_level(std::uint8_t channel) {
    return channel == 0 ? 0 : (channel - 55) / 40;
}

// The 256-colour terminal index of a colour whose channels are cube levels.
constexpr int terminal_colour(const Colour& c) {
    constexpr int CubeStart = 16;
    return CubeStart + 36 * cube_level(c.red) + 6 * cube_level(c.green) + cube_level(c.blue);
}

constexpr bool on_cube_levels(const Colour& c) {
    const auto level = [](std::uint8_t v) { return v == 0 || (v >= 95 && (v - 95) % 40 == 0); };
    return level(c.red) && level(c.green) && level(c.blue);
}

static_assert([] {
    for (const Colour& c : PieceColours)
        if (!on_cube_levels(c)) return false;
    return true;
}());

} // namespace cubepack::packing
