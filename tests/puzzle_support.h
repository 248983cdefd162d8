// Reading puzzles in the puzzle tests: from text, or one of the example files.
#pragma once

#include <gtest/gtest.h>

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

} // namespace cubepack::puzzle::examples
