// Reading and writing the one-line text form, with messages that say what is wrong and where.
#include "packing/packing_text.h"

#include <cstdio>

namespace cubepack::packing {
namespace {

// Turns a line of letters into a piece number per cell and back again. parse_packing goes over the
// bytes once and stops at the first that is no piece letter, which describe_byte puts into words;
// only a line of good letters gets as far as the length check.
constexpr char LastLetter = piece_letter(PieceCount - 1);

} // namespace

std::string describe_byte(unsigned char c) {
    char text[32];
    if (c == '\0')
        std::snprintf(text, sizeof text, "a NUL byte");
    else if (c == '\r')
        std::snprintf(text, sizeof text, "a carriage return");
    else if (c == '\t')
        std::snprintf(text, sizeof text, "a tab");
    else if (c == ' ')
        std::snprintf(text, sizeof text, "a space");
    else if (c >= 0x21 && c < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(c));
    return text;
}

TextReading parse_packing(std::string_view line) {
    TextReading out;
    if (line.empty()) {
        out.problem = "empty line";
        return out;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Unsigned, so that a byte such as 0xFF compares above LastLetter and is named as 0xFF,
        // not taken for a negative number.
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < FirstLetter || c > LastLetter) {
            out.problem = "column " + std::to_string(i + 1) + ": " + describe_byte(c) +
                          " where a piece letter A to L belongs";
            return out;
        }
        // Letters past the last cell are still checked but not stored, so a long line with a bad
        // byte at column 61 is reported for that byte, not for its length.
        if (i < out.packing.pieces.size())
            out.packing.pieces[i] = static_cast<std::uint8_t>(c - FirstLetter);
    }
    if (line.size() != static_cast<std::size_t>(CellCount))
        out.problem = std::string(line.size() < CellCount ? "too short" : "too long") + ": " +
                      std::to_string(line.size()) + " letters, a packing has " +
                      std::to_string(CellCount);
    return out;
}

std::string format_packing(const Packing& packing) {
    std::string text(packing.pieces.size(), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = piece_letter(packing.pieces[i]);
    return text;
}

} // namespace cubepack::packing
