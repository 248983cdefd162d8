// Reading puzzles in the puzzle tests: from text, or one of the example files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "puzzle/puzzle_file.h"

namespace cubepack::puzzle::examples {

inline Puzzle read_ok(const std::string& text) {
    const PuzzleRead r = parse_puzzle(text, "test.txt");
    EXPECT_TRUE(r.ok()) << r.error.text();
    return r.ok() ? *r.puzzle : Puzzle{};
}

inline Puzzle read_example(const std::string& name) {
    const PuzzleRead r = read_puzzle_file(std::string(CUBEPACK_PUZZLES_DIR) + "/" + name);
    EXPECT_TRUE(r.ok()) << r.error.text();
    return r.ok() ? *r.puzzle : Puzzle{};
}

// An example file's text, to be read with lines of its own before it.
inline std::string example_text(const std::string& name) {
    std::ifstream in(std::string(CUBEPACK_PUZZLES_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file's text, the name of an example, or lines followed by the name of an example, as
// in "mirror packings\nsoma-3x3x3.txt": that example with those lines before it.
inline Puzzle read_case(const std::string& puzzle) {
    if (!puzzle.ends_with(".txt")) return read_ok(puzzle);
    const std::size_t cut = puzzle.rfind('\n');
    if (cut == std::string::npos) return read_example(puzzle);
    return read_ok(puzzle.substr(0, cut + 1) + example_text(puzzle.substr(cut + 1)));
}

} // namespace cubepack::puzzle::examples
