// The packing module: piece rotations against known counts, the text form, the checker's
// reasons, the box's rotation group and the canonical form behind the duplicate test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/placements.h"
#include "packing/canonical_form.h"
#include "packing/duplicate_finder.h"
#include "packing/packing_check.h"
#include "packing/piece_shapes.h"
#include "packing_support.h"
#include "test_support.h"

namespace cubepack::packing {
namespace {

// The first packing of the small packer, drawn layer by layer in the README and below.
constexpr std::string_view Known = "AAABCFFFFHHFAJABCEBEEBHHJJJGCIGEEBKHGCJGCIGIIKKKDLLDDLDLLDKL";

Packing packing_of(std::string_view text) {
    const TextReading reading = parse_packing(text);
    EXPECT_TRUE(reading.ok()) << reading.problem;
    return reading.packing;
}

// The cells of each piece as a CellSet, for the board's own half turns.
std::array<CellSet, PieceCount> piece_cells(const Packing& p) {
    std::array<CellSet, PieceCount> cells{};
    for (std::size_t c = 0; c < p.pieces.size(); ++c)
        cells[p.pieces[c]] = cells[p.pieces[c]] | cell_set_of({static_cast<int>(c)});
    return cells;
}

// The packing turned by each of the board's half turns (about x, y, z), piece by piece:
// rotated copies made without the module's own rotations.
std::array<Packing, 3> board_turns(const Packing& p) {
    const std::array<CellSet, PieceCount> cells = piece_cells(p);
    std::array<Packing, 3> out{};
    std::size_t i = 0;
    for (CellSet (*turn)(CellSet) : {half_turn_about_x, half_turn_about_y, half_turn_about_z}) {
        for (int k = 0; k < PieceCount; ++k)
            for (int c : test::cells_of(turn(cells[static_cast<std::size_t>(k)])))
                out[i].pieces[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(k);
        ++i;
    }
    return out;
}

using test::mirrored;

TEST(PieceShapes, RotationCountsAreTheKnownOrientationCounts) {
    constexpr std::array<std::size_t, PieceCount> Orientations{12, 12, 24, 24, 24, 12,
                                                               24, 12, 12, 24, 3,  24};
    for (int k = 0; k < PieceCount; ++k)
        EXPECT_EQ(piece_shapes(k).rotations.size(), Orientations[static_cast<std::size_t>(k)])
            << "piece " << k;
}

// Ten pieces are flat and piece 4 has a mirror plane, so each equals its own mirror image;
// only the tetracube I (piece 8) is handed, and its mirror image has as many orientations.
TEST(PieceShapes, OnlyTheHandedPieceHasMirrorImagesApart) {
    for (int k = 0; k < PieceCount; ++k)
        EXPECT_EQ(piece_shapes(k).mirror_images.size(), k == 8 ? 12U : 0U) << "piece " << k;
}

// Every placement the board lists is accepted, and so is nothing one cube away from one:
// moving any cube of any placement to any free cell gives a placement exactly when the
// board lists the result too. Compared with an independent generator, this covers both the
// rotations and the bounds of the box.
TEST(PieceShapes, PlacementsAreExactlyTheBoardsOwn) {
    constexpr std::array<std::size_t, PieceCount> Placements{252, 160, 224, 224, 576, 160,
                                                             504, 160, 288, 320, 40,  224};
    for (int k = 0; k < PieceCount; ++k) {
        OrientationList orientations = orientation_list_of(k);
        generate_orientations(orientations);
        auto buffer = std::make_unique<PlacementBuffer>();
        generate_placements(orientations, *buffer);
        std::set<std::uint64_t> listed;
        for (const CellSet& p : *buffer) {
            if (p.empty()) break;
            listed.insert(p.bits());
        }
        ASSERT_EQ(listed.size(), Placements[static_cast<std::size_t>(k)]) << "piece " << k;
        int wrong = 0;
        for (std::uint64_t p : listed) {
            if (!is_placement_of(k, p)) ++wrong;
            for (int from = 0; from < CellCount; ++from) {
                if ((p >> from & 1U) == 0) continue;
                for (int to = 0; to < CellCount; ++to) {
                    if ((p >> to & 1U) != 0) continue;
                    const std::uint64_t moved = (p & ~(std::uint64_t{1} << from)) | std::uint64_t{1}
                                                                                        << to;
                    if (is_placement_of(k, moved) != listed.contains(moved)) ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "piece " << k;
    }
}

TEST(PackingText, RoundTripsAndMapsLettersToPieces) {
    const Packing p = packing_of(Known);
    EXPECT_EQ(format_packing(p), Known);
    EXPECT_EQ(p.pieces[0], 0);   // A
    EXPECT_EQ(p.pieces[59], 11); // L
}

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
TEST(PackingCheck, BadLinesGiveTheirReason) {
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
    for (const BadLine& c : cases) EXPECT_EQ(read_packing_line(c.line).problem, c.reason) << c.what;
}

TEST(PackingCheck, PackingsFromTheSmallPackerAndTheirTurnsAreValid) {
    test::SmallPacker packer;
    const std::vector<std::string> found = packer.first(200);
    ASSERT_EQ(found.size(), 200U);
    for (const std::string& text : found) {
        const Packing p = packing_of(text);
        EXPECT_EQ(check_packing(p), "") << text;
        for (const Rotation& r : box_rotations())
            EXPECT_EQ(check_packing(rotate_packing(p, r)), "") << text;
    }
}

// The box's rotations among the cube's 24: one for each way to send the sides onto sides
// of the same length, so 4, 8 or 24 of them.
TEST(BoxRotations, GroupSizesFollowTheBoxsSides) {
    const std::vector<std::pair<Extents, std::size_t>> cases{
        {{3, 4, 5}, 4}, {{3, 3, 5}, 8}, {{5, 4, 4}, 8}, {{4, 4, 4}, 24}};
    for (const auto& [box, size] : cases) EXPECT_EQ(rotations_of_box(box).size(), size);
    ASSERT_EQ(box_rotations().size(), 4U);
    EXPECT_EQ(box_rotations().front(), Rotation{});
}

// Turning a packing by each box rotation moves each piece as the board's own half turns do.
TEST(BoxRotations, TurnPiecesAsTheBoardsHalfTurns) {
    const Packing p = packing_of(Known);
    const std::array<Packing, 3> copies = board_turns(p);
    const std::set<Packing> expected(copies.begin(), copies.end());
    std::set<Packing> got;
    for (std::size_t i = 1; i < box_rotations().size(); ++i)
        got.insert(rotate_packing(p, box_rotations()[i]));
    EXPECT_EQ(got, expected);
}

TEST(CanonicalForm, IsSharedByTurnedCopiesOnly) {
    test::SmallPacker packer;
    std::set<Packing> forms;
    std::set<std::set<Packing>> classes;
    for (const std::string& text : packer.first(50)) {
        const Packing p = packing_of(text);
        const CanonicalForm form = canonical_form(p);
        EXPECT_LE(form.packing, p);
        EXPECT_EQ(rotate_packing(p, box_rotations()[form.rotation]), form.packing);
        std::set<Packing> cls{p};
        for (const Packing& copy : board_turns(p)) {
            EXPECT_EQ(canonical_form(copy).packing, form.packing) << text;
            cls.insert(copy);
        }
        forms.insert(form.packing);
        classes.insert(cls);
    }
    EXPECT_EQ(forms.size(), classes.size());
}

TEST(DuplicateFinder, NamesTheFirstSightingAndTheTurn) {
    const Packing p = packing_of(Known);
    DuplicateFinder finder;
    EXPECT_FALSE(finder.add(p, {0, 1}));

    const auto same = finder.add(p, {0, 2});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->first.line, 1U);
    EXPECT_EQ(same->how, "the same packing");

    const std::array<const char*, 3> turns{
        "turned a half turn about x", "turned a half turn about y", "turned a half turn about z"};
    const std::array<Packing, 3> copies = board_turns(p);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto copy = finder.add(copies[i], {1, 7 + i});
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->first.input, 0U);
        EXPECT_EQ(copy->first.line, 1U);
        EXPECT_EQ(copy->how, turns[i]);
    }
    EXPECT_EQ(finder.distinct(), 1U);

    EXPECT_FALSE(finder.add(packing_of(mirrored(Known)), {1, 8}))
        << "a mirror image is a different packing, even if it is not a valid one";
}

} // namespace
} // namespace cubepack::packing
