// Reading a puzzle file: its statements, and every check that a puzzle must pass before the
// engine is given it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "puzzle/puzzle.h"

namespace cubepack::puzzle {

// A puzzle file is small; anything larger is refused before it is stored, so a wrong path
// (a log, a device) costs no more than this much memory.
inline constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t MaxLineBytes = 4096;
// Numbers in a file are small; this bound keeps every sum and product far from overflow.
inline constexpr int MaxNumber = 1'000'000;

// Why a file was refused, and where. line is 1 or more for everything found in the text, and
// 0 only when the file could not be opened or read at all.
struct PuzzleError {
    std::string file;
    int line = 0;
    std::string message;

    // "FILE:LINE: message", or "FILE: message" when there is no line: one line to print.
    [[nodiscard]] std::string text() const;
};

// A puzzle, or the first reason the file is not one.
struct PuzzleRead {
    std::optional<Puzzle> puzzle;
    PuzzleError error; // meaningful when puzzle is empty

    [[nodiscard]] bool ok() const { return puzzle.has_value(); }
};

// Contract: any bytes at all. Returns the puzzle when the text is a valid puzzle file, whose
// pieces fill the target exactly and each fit somewhere in it; otherwise the first error,
// naming file_name and the line.
PuzzleRead parse_puzzle(std::string_view text, std::string_view file_name);

// Reads at most MaxFileBytes + 1 bytes of the file at path, then parses them.
PuzzleRead read_puzzle_file(const std::string& path);

} // namespace cubepack::puzzle
