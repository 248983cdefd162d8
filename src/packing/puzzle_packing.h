// A packing of any puzzle and its text form: one character per box cell, '.' outside the target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::packing {

// The copy covering each cell, as an index into PuzzleRules::copies(); OutsideCell on the
// cells outside the target and on every number past the box.
inline constexpr std::uint8_t OutsideCell = 0xFF;

struct PuzzlePacking {
    std::array<std::uint8_t, puzzle::MaxCells> cells = [] {
        std::array<std::uint8_t, puzzle::MaxCells> a{};
        a.fill(OutsideCell);
        return a;
    }();

    friend auto operator<=>(const PuzzlePacking&, const PuzzlePacking&) = default;
};

// The outcome of reading one line: the packing when problem is empty, else why not.
struct PuzzleReading {
    PuzzlePacking packing;
    std::string problem;

    [[nodiscard]] bool ok() const { return problem.empty(); }
};

// One copy of a piece type: the character that writes it and where it stands among its type.
struct PieceCopy {
    char character = '?';
    std::uint8_t type = 0; // index into the puzzle's pieces
    std::uint8_t copy = 0; // 0 for the first copy, written with the type's name
};

// What a packing of one puzzle must be, and how its text form reads and its copies turn.
// Built once per puzzle; reading a line allocates nothing unless the line is bad.
class PuzzleRules {
public:
    // Contract: the puzzle has passed the reader's checks.
    explicit PuzzleRules(const puzzle::Puzzle& puzzle);

    // Contract: any bytes. Accepts exactly one character per box cell: '.' on the cells
    // outside the target, a piece character on the others, each copy one placement of its
    // type, and the copies of a type in the order of their lowest cells. The first problem
    // is named: a wrong byte (with its 1-based column), the length, the cell counts, a
    // misshapen copy, copies out of order.
    [[nodiscard]] PuzzleReading read_line(std::string_view line) const;

    // The text form, without a line end.
    [[nodiscard]] std::string format(const PuzzlePacking& packing) const;

    // The packing turned by the group element g as a whole, its copies numbered anew.
    [[nodiscard]] PuzzlePacking rotate(const PuzzlePacking& packing, std::size_t g) const;

    // "the same packing", "turned a half turn about x", ...: how group element g moves a
    // packing, for messages.
    [[nodiscard]] std::string describe_rotation(std::size_t g) const;

    [[nodiscard]] const puzzle::Puzzle& puzzle() const { return puzzle_; }
    [[nodiscard]] std::span<const PieceCopy> copies() const { return copies_; }
    // The puzzle's rotation group, the identity first.
    [[nodiscard]] std::span<const puzzle::BoxRotation> group() const { return group_; }
    // "letters" when every piece character is a letter and the target fills the box, else
    // "characters": the word for what a line is made of.
    [[nodiscard]] std::string_view unit() const { return unit_; }

private:
    [[nodiscard]] std::string byte_problem(std::string_view line) const;
    [[nodiscard]] std::string count_problems(std::span<const puzzle::CellMask> masks) const;
    [[nodiscard]] std::string shape_problem(std::size_t copy, puzzle::CellMask cells) const;
    [[nodiscard]] std::string order_problem(std::span<const puzzle::CellMask> masks) const;
    void renumber(PuzzlePacking& packing) const;

    puzzle::Puzzle puzzle_;
    int cells_ = 0;
    std::vector<PieceCopy> copies_;           // the types in order, each with its copies
    std::vector<std::uint8_t> first_copy_;    // per type, its first copy's index
    std::array<std::uint8_t, 256> copy_of_{}; // per byte, its copy, or OutsideCell
    std::vector<std::vector<puzzle::CellMask>> placements_; // per type, sorted
    std::vector<puzzle::BoxRotation> group_;
    std::string expected_; // "a piece letter A to L", for messages
    std::string unit_;
};

// A byte as messages name it: 'A', a space, a NUL byte, byte 0xFF, ...
std::string describe_byte(unsigned char c);

// The piece characters as a phrase: runs of three or more consecutive characters written as
// "A to L", the rest listed, the last joined with "or".
std::string describe_characters(std::string_view characters);

} // namespace cubepack::packing
