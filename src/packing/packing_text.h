// A packing, and its text form: one line of 60 letters, the piece covering each cell in order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/cell_set.h"
#include "board/pieces.h"

namespace cubepack::packing {

// The piece (0..11) covering each cell, cells numbered x + 3y + 12z as everywhere else.
struct Packing {
    std::array<std::uint8_t, CellCount> pieces{};

    friend auto operator<=>(const Packing&, const Packing&) = default;
};

inline constexpr char FirstLetter = 'A';
constexpr char piece_letter(int piece) {
    return static_cast<char>(FirstLetter + piece);
}

// The outcome of reading one line: the packing when problem is empty, else why not.
struct TextReading {
    Packing packing;
    std::string problem;

    [[nodiscard]] bool ok() const { return problem.empty(); }
};

// Contract: accepts exactly 60 bytes, each a letter A..L, and says nothing yet about whether
// the letters form pieces (that is check_packing's). The first problem found is reported:
// a byte that is no piece letter (with its 1-based column), then a wrong length.
TextReading parse_packing(std::string_view line);

// The 60 letters, without a line end.
std::string format_packing(const Packing& packing);

// A byte as messages name it: 'A', a space, a NUL byte, byte 0xFF, ...
std::string describe_byte(unsigned char c);

} // namespace cubepack::packing
