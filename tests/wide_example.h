// The example puzzles beyond 64 cells, read by the tests themselves into the reference
// counter's form: the puzzle reader holds a target in one 64-bit set and refuses them. Takes
// the statements those files use (box, shape and its rows, piece with a list or a drawing)
// and trusts the files, which are the project's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle/reference_count.h"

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

inline WideExample read_wide_example(const std::string& name) {
    std::ifstream in(std::string(CUBEPACK_PUZZLES_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
    }
    WideExample out;
    std::size_t next = 0;
    // The cells drawn in the rows after a statement: x for a cell, layer by layer.
    const auto drawn = [&](puzzle::BoxSize frame) {
        std::vector<puzzle::Cube> cells;
        for (int z = 0; z < frame.z; ++z)
            for (int y = 0; y < frame.y; ++y) {
                std::istringstream row(lines.at(next++));
                std::string text;
                row >> text;
                EXPECT_EQ(text.size(), static_cast<std::size_t>(frame.x)) << name << ": " << text;
                for (int x = 0; x < frame.x && x < static_cast<int>(text.size()); ++x)
                    if (text[static_cast<std::size_t>(x)] == 'x') cells.push_back({x, y, z});
            }
        return cells;
    };
    while (next < lines.size()) {
        std::istringstream words(lines[next++]);
        std::string keyword;
        words >> keyword;
        if (keyword == "box" || keyword == "shape") {
            words >> out.box.x >> out.box.y >> out.box.z;
            if (keyword == "shape") {
                out.target = drawn(out.box);
            } else {
                for (int c = 0; c < out.box.cells(); ++c) out.target.push_back(out.box.cube(c));
            }
        } else if (keyword == "piece") {
            char piece_name = '?';
            std::string word;
            words >> piece_name >> word;
            puzzle::ReferencePiece piece;
            if (word != ":" && word != "layers") {
                piece.copies = std::stoi(word);
                words >> word;
            }
            if (word == "layers") {
                puzzle::BoxSize frame;
                words >> frame.x >> frame.y >> frame.z;
                piece.cubes = drawn(frame);
            } else {
                for (std::string triple; words >> triple;) {
                    puzzle::Cube c;
                    char comma = ',';
                    std::istringstream(triple) >> c.x >> comma >> c.y >> comma >> c.z;
                    piece.cubes.push_back(c);
                }
            }
            out.pieces.push_back(piece);
            out.names.push_back(piece_name);
        } else {
            ADD_FAILURE() << name << ": a statement this reader does not take: " << keyword;
        }
    }
    return out;
}

} // namespace cubepack::examples
