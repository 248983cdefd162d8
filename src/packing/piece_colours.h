// One colour per piece character, shared by the terminal drawing and the SVG picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pieces/pieces.h"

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

// A puzzle may have up to 64 pieces and copies. After the twelve hues above come the light
// colours of the cube (every channel 135 or more, so black letters still read), taken with a
// stride that is prime to their number so that neighbours in the list differ in every
// channel; each colour appears once.
inline constexpr std::size_t PaletteSize = 64;
inline constexpr std::array<Colour, PaletteSize> Palette = [] {
    constexpr std::array<std::uint8_t, 4> Levels{135, 175, 215, 255};
    constexpr std::size_t Light = Levels.size() * Levels.size() * Levels.size();
    constexpr std::size_t Stride = 23;
    std::array<Colour, PaletteSize> out{};
    std::size_t n = 0;
    for (const Colour& c : PieceColours) out[n++] = c;
    for (std::size_t i = 0; n < PaletteSize && i < Light; ++i) {
        const std::size_t k = i * Stride % Light;
        const Colour c{Levels[k / 16], Levels[k / 4 % 4], Levels[k % 4]};
        bool taken = false;
        for (std::size_t j = 0; j < n; ++j)
            taken |= out[j].red == c.red && out[j].green == c.green && out[j].blue == c.blue;
        if (!taken) out[n++] = c;
    }
    return out;
}();

static_assert([] {
    for (std::size_t i = 0; i < Palette.size(); ++i) {
        if (!on_cube_levels(Palette[i]) || terminal_colour(Palette[i]) == 16) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (terminal_colour(Palette[i]) == terminal_colour(Palette[j])) return false;
    }
    return true;
}());

// The colour of a copy of a piece, by its index among the puzzle's copies (PackingView's
// colour): the palette over again past its end.
constexpr const Colour& palette_colour(std::size_t copy) {
    return Palette[copy % PaletteSize];
}

} // namespace cubepack::packing
