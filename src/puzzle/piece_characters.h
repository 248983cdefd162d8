// The characters that name each piece of a puzzle in a packing's text form, copies told apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "puzzle/puzzle.h"

namespace cubepack::puzzle {

// The spare characters, in the order they are handed out; a piece's name is one of them
// too. None is '.', which marks a cell outside the shape, nor '#', which starts a comment in
// the files a packing may be read from.
inline constexpr std::string_view SpareCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$%&*+-=?@^_~";

// A packing's text form writes each piece with a character of its own, so it holds at most
// this many pieces; a puzzle with more is counted but not listed, shown or checked.
inline constexpr int MaxWrittenPieces = static_cast<int>(SpareCharacters.size());

// Why the puzzle's packings have no text form ("N pieces, more than the 78 characters ..."),
// or empty when they have one.
std::string text_form_problem(const Puzzle& puzzle);

// For each type, in the puzzle's order, one character per copy. A type's first copy is
// written with the type's name; further copies take the spare characters that are no
// type's name, in order, the types in the puzzle's order. In a packing the copies of a type
// are numbered in the order of their lowest cells, so that each packing has one text form.
// Contract: the puzzle has passed the reader's checks and has at most MaxWrittenPieces
// pieces, which the spare characters then always cover.
std::vector<std::string> piece_characters(const Puzzle& puzzle);

} // namespace cubepack::puzzle
