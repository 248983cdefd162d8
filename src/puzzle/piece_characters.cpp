// Handing out the characters of the copies.
#include "puzzle/piece_characters.h"

namespace cubepack::puzzle {

// Gives each copy of a piece its own character for the text form, and explains in a message why a
// puzzle with more pieces than characters has none.
std::string text_form_problem(const Puzzle& puzzle) {
    if (puzzle.piece_count() <= MaxWrittenPieces) return {};
    return "the puzzle has " + std::to_string(puzzle.piece_count()) +
           " pieces, and a packing's text form writes each with a character of its own: at "
           "most " + std::to_string(MaxWrittenPieces) + " pieces can be listed, shown or checked";
}

std::vector<std::string> piece_characters(const Puzzle& puzzle) {
    std::string names;
    for (const PieceType& p : puzzle.pieces) names += p.name;
    std::string spare;
    for (const char c : SpareCharacters)
        if (names.find(c) == std::string::npos) spare += c;
    std::vector<std::string> out;
    std::size_t next = 0;
    for (const PieceType& p : puzzle.pieces) {
        std::string chars(1, p.name);
        // With A of 3 copies and b of 1, the spares start a, c, d, so A gets Aac and b gets b.
        // next runs on across the types, so no spare is given twice.
        for (int copy = 1; copy < p.copies && next < spare.size(); ++copy) chars += spare[next++];
        out.push_back(std::move(chars));
    }
    return out;
}

} // namespace cubepack::puzzle
