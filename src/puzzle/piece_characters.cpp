// Handing out the characters of the copies.
#include "puzzle/piece_characters.h"

namespace cubepack::puzzle {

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
        for (int copy = 1; copy < p.copies && next < spare.size(); ++copy) chars += spare[next++];
        out.push_back(std::move(chars));
    }
    return out;
}

} // namespace cubepack::puzzle
