// The built-in puzzle's packings through the one checker and duplicate finder: the messages
// of every kind of bad line, and turned copies made by the board's own half turns.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/placements.h"
#include "packing/puzzle_duplicates.h"
#include "packing/puzzle_packing.h"
#include "packing_support.h"
#include "puzzle/builtin_puzzle.h"
#include "test_support.h"

namespace cubepack::packing {
namespace {

// The first packing of the small packer, drawn layer by layer in the README.
constexpr std::string_view Known = "AAABCFFFFHHFAJABCEBEEBHHJJJGCIGEEBKHGCJGCIGIIKKKDLLDDLDLLDKL";

const PuzzleRules& rules() {
    static const PuzzleRules built_in(puzzle::builtin_puzzle());
    return built_in;
}

PuzzlePacking packing_of(std::string_view text) {
    const PuzzleReading reading = rules().read_line(text);
    EXPECT_TRUE(reading.ok()) << reading.problem;
    return reading.packing;
}

// The text turned by each of the board's half turns (about x, y, z), piece by piece: rotated
// copies made without the checker's own rotations.
std::array<std::string, 3> board_turns(std::string_view text) {
    std::array<std::string, 3> out{};
    std::size_t i = 0;
    for (CellSet (*turn)(CellSet) : {half_turn_about_x, half_turn_about_y, half_turn_about_z}) {
        out[i].assign(CellCount, '?');
        for (int k = 0; k < PieceCount; ++k) {
            std::uint64_t cells = 0;
            for (int c = 0; c < CellCount; ++c)
                if (text[static_cast<std::size_t>(c)] == 'A' + k) cells |= std::uint64_t{1} << c;
            for (const int c : test::cells_of(turn(CellSet::from_bits(cells))))
                out[i][static_cast<std::size_t>(c)] = static_cast<char>('A' + k);
        }
        ++i;
    }
    return out;
}

using test::mirrored;

struct BadLine {
    const char* what;
    std::string line;
    std::string reason;
};

std::string with(std::string_view base, std::size_t at, char c) {
    std::string s(base);
    s[at] = c;
    return s;
}

// One reason per line, naming what is wrong and where. In a 60-letter line every cell has
// one letter, so a cell "covered twice" is one piece with a cell too many and another with
// one too few.
TEST(BuiltInPacking, BadLinesGiveTheirReason) {
    std::string swapped(Known);
    std::swap(swapped[2], swapped[3]); // A and B trade cells 2 and 3
    std::string every_k_as_l(Known);
    for (char& ch : every_k_as_l)
        if (ch == 'K') ch = 'L';
    const std::vector<BadLine> cases{
        {"empty", "", "empty line"},
        {"too short", std::string(Known.substr(1)), "too short: 59 letters, a packing has 60"},
        {"too long", std::string(Known) + "A", "too long: 61 letters, a packing has 60"},
        {"letter after L", with(Known, 5, 'M'),
         "column 6: 'M' where a piece letter A to L belongs"},
        {"lower case", with(Known, 0, 'a'), "column 1: 'a' where a piece letter A to L belongs"},
        {"NUL byte", with(Known, 2, '\0'),
         "column 3: a NUL byte where a piece letter A to L belongs"},
        {"carriage return inside", with(Known, 59, '\r'),
         "column 60: a carriage return where a piece letter A to L belongs"},
        {"binary", "\xff\xfe", "column 1: byte 0xFF where a piece letter A to L belongs"},
        {"cell covered twice", with(Known, 0, 'B'),
         "cell counts do not match the pieces: A covers 4 cells but has 5 cubes; B covers 6 "
         "cells but has 5 cubes"},
        {"piece missing", every_k_as_l,
         "cell counts do not match the pieces: K covers 0 cells but has 5 cubes; L covers 11 "
         "cells but has 6 cubes"},
        {"wrong shape", swapped,
         "piece A (cells 0,1,3,12,14) is not A turned any way (and 1 more piece misshapen)"},
        {"mirror image", mirrored(Known),
         "piece I (cells 27,39,42,43) is a mirror image of I, which no turn of it gives"},
    };
    for (const BadLine& c : cases) EXPECT_EQ(rules().read_line(c.line).problem, c.reason) << c.what;
}

// Packings of a search that shares nothing with the checker, and their turns by the board's
// half turns, are packings; turning one by the checker's group gives the board's turns.
TEST(BuiltInPacking, PackingsOfTheSmallPackerAndTheirTurnsAreValid) {
    ASSERT_EQ(rules().group().size(), 4U);
    const std::vector<std::string> found = test::SmallPacker().first(200);
    ASSERT_EQ(found.size(), 200U);
    for (const std::string& text : found) {
        const PuzzlePacking p = packing_of(text);
        EXPECT_EQ(rules().format(p), text);
        const std::array<std::string, 3> turns = board_turns(text);
        for (const std::string& turned : turns) EXPECT_TRUE(rules().read_line(turned).ok()) << text;
        std::set<std::string> ours;
        for (std::size_t g = 1; g < rules().group().size(); ++g)
            ours.insert(rules().format(rules().rotate(p, g)));
        EXPECT_EQ(ours, std::set<std::string>(turns.begin(), turns.end())) << text;
    }
}

TEST(BuiltInPacking, CanonicalFormIsSharedByTurnedCopiesOnly) {
    std::set<PuzzlePacking> forms;
    std::set<std::set<std::string>> classes;
    for (const std::string& text : test::SmallPacker().first(50)) {
        const PuzzlePacking p = packing_of(text);
        const PuzzleCanonicalForm form = canonical_form(rules(), p);
        EXPECT_LE(form.packing, p);
        EXPECT_EQ(rules().rotate(p, form.rotation), form.packing);
        std::set<std::string> members{text};
        for (const std::string& copy : board_turns(text)) {
            EXPECT_EQ(canonical_form(rules(), packing_of(copy)).packing, form.packing) << text;
            members.insert(copy);
        }
        forms.insert(form.packing);
        classes.insert(members);
    }
    EXPECT_EQ(forms.size(), classes.size());
}

TEST(BuiltInPacking, DuplicatesNameTheFirstSightingAndTheTurn) {
    PuzzleDuplicateFinder finder(rules());
    EXPECT_FALSE(finder.add(packing_of(Known), {0, 1}));

    const auto same = finder.add(packing_of(Known), {0, 2});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->first.line, 1U);
    EXPECT_EQ(same->how, "the same packing");

    const std::array<const char*, 3> turns{
        "turned a half turn about x", "turned a half turn about y", "turned a half turn about z"};
    const std::array<std::string, 3> copies = board_turns(Known);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto copy = finder.add(packing_of(copies[i]), {1, 7 + i});
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->first.input, 0U);
        EXPECT_EQ(copy->first.line, 1U);
        EXPECT_EQ(copy->how, turns[i]);
    }
    EXPECT_EQ(finder.distinct(), 1U);

    // Another packing, and its turn seen from the first sighting's side.
    const std::string other = test::SmallPacker().first(2).back();
    EXPECT_FALSE(finder.add(packing_of(other), {2, 1}));
    const auto turned = finder.add(packing_of(board_turns(other)[1]), {2, 2});
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->first.input, 2U);
    EXPECT_EQ(turned->how, "turned a half turn about y");
    EXPECT_EQ(finder.distinct(), 2U);
}

} // namespace
} // namespace cubepack::packing
