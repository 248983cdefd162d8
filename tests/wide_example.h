// The example puzzles beyond 64 cells and their documented counts, read into the reference
// counter's form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle/puzzle_file.h"
#include "support/reference_count.h"

namespace cubepack::examples {

// An example and its counts as its comments give them: in all, and up to rotation.
struct Documented {
    std::string file;
    std::uint64_t all;
    std::uint64_t orbits;
};

// The tilings among the wide examples, each counted by the transfer matrix too.
inline const std::vector<Documented> Tilings = {
    {"dominoes-3x22.txt", 1542841, 386386},     {"dominoes-3x23-hole.txt", 1216800, 304590},
    {"trominoes-3x3x8.txt", 857364, 110088},    {"trominoes-2x66.txt", 4194304, 1049600},
    {"trominoes-2x3x22.txt", 7535025, 1885549},
};
// The one of many types, counted by hand and by the reference counter.
inline const Documented Heptominoes{"heptominoes-24x16.txt", 75025, 75025};

struct WideExample {
    puzzle::BoxSize box;
    std::vector<puzzle::Cube> target;
    std::vector<puzzle::ReferencePiece> pieces;
    std::vector<char> names;
};

// An example as the puzzle reader reads it, in the reference counter's form.
inline WideExample read_wide_example(const std::string& name) {
    const puzzle::PuzzleRead read =
        puzzle::read_puzzle_file(std::string(CUBEPACK_PUZZLES_DIR) + "/" + name);
    WideExample out;
    if (!read.ok()) {
        ADD_FAILURE() << name << ": " << read.error.text();
        return out;
    }
    const puzzle::Puzzle& p = *read.puzzle;
    out.box = p.box;
    for (int c = 0; c < p.box.cells(); ++c)
        if (p.target.test(c)) out.target.push_back(p.box.cube(c));
    for (const puzzle::PieceType& t : p.pieces) {
        out.pieces.push_back({t.cubes, t.copies});
        out.names.push_back(t.name);
    }
    return out;
}

} // namespace cubepack::examples
