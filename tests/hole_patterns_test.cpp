// Hole patterns: the isolated cells each placement could leave, and how a board matches one.
#include <gtest/gtest.h>

#include "test_support.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/cell_set.h"
#include "tables/hole_patterns.h"
#include "tables/piece_table.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {
namespace {

// Valid for i from 0 to 63. The one is 64 bits wide before the shift, because shifting a plain int
// would overflow for the higher cells.
constexpr std::uint64_t bit(int i) {
    return std::uint64_t{1} << i;
}

// Face neighbours of cell k, worked out from its coordinates.
std::uint64_t neighbours_of(int k) {
    // Cells are numbered k = x + 3y + 12z in a box of 3 x 4 x 5. Cell 14 is x 2, y 0, z 1 and has
    // the neighbours 2, 13, 17 and 26. The bounds tests below keep rows and layers from wrapping:
    // cells 2 and 3 have adjacent numbers but do not touch.
    const int x = k % 3, y = (k / 3) % 4, z = k / 12;
    std::uint64_t n = 0;
    if (x > 0) n |= bit(k - 1);
    if (x < 2) n |= bit(k + 1);
    if (y > 0) n |= bit(k - 3);
    if (y < 3) n |= bit(k + 3);
    if (z > 0) n |= bit(k - 12);
    if (z < 4) n |= bit(k + 12);
    return n;
}

constexpr std::uint64_t FullBoxCells = bit(CellCount) - 1;

// The mask holds a cell and its neighbours, the expected value the neighbours alone. For cell 0
// these are {0, 1, 3, 12} and {1, 3, 12}: the board matches when 1, 3 and 12 are full and 0 is
// empty, and the other cells have no say.
bool matches(const HolePattern& h, CellSet board) {
    return (board & h.mask) == h.expected;
}

// The cell a pattern names: the one bit of its mask that its expected value lacks.
int named_cell(const HolePattern& h, bool shifted) {
    const std::uint64_t own = h.mask.bits() & ~h.expected.bits();
    // A pattern that does not single out one cell gives -1, which callers must test before they
    // use the result as a bit number.
    if (std::popcount(own) != 1) return -1;
    // Ascending sets are stored ShiftOffset, that is 4, bits higher. The mask {4, 7, 8, 10, 19}
    // less {4, 8, 10, 19} leaves bit 7, which is cell 3.
    return std::countr_zero(own) - (shifted ? ShiftOffset : 0);
}

// The list has no length of its own; it ends at the first pattern with an empty mask. The pointer
// must not be null.
std::vector<HolePattern> patterns_of(const HolePattern* list) {
    std::vector<HolePattern> out;
    for (const HolePattern* h = list; !h->mask.empty(); ++h) out.push_back(*h);
    return out;
}

// The cells a placement with the given cells and anchor could wall in: empty cells on the
// side of the anchor still to be filled that touch one of the placement's cells.
std::vector<int> cells_it_could_isolate(std::uint64_t cells, int anchor, bool ascending) {
    std::vector<int> out;
    // Ascending search has filled everything below the anchor and descending everything above it,
    // so cells there are not candidates. For {0, 1, 2, 12, 14}, anchor 0 ascending gives 3, 4, 5,
    // 13, 15, 17, 24 and 26, while anchor 14 descending gives just 3, 4, 5 and 13. The result is
    // in increasing order, which the test below relies on.
    const int first = ascending ? anchor + 1 : 0;
    const int last = ascending ? CellCount - 1 : anchor - 1;
    for (int n = first; n <= last; ++n)
        if ((cells & bit(n)) == 0 && (cells & neighbours_of(n)) != 0) out.push_back(n);
    return out;
}

// For the tests that read PieceTables; those of add_hole_pattern fill lists of their own and do
// without it.
class HolePatternsTest : public test::BuiltTablesTest {};

struct Side {
    const char* name;
    bool ascending;
};
constexpr Side Sides[] = {{"ascending", true}, {"descending", false}};

// The ascending lists are indexed by the shifted cell and the descending ones by the plain cell,
// so cell 0 is at index 4 in the first and cell 14 at index 14 in the second. The list returned
// ends at a placement with an empty mask.
const Placement* list_under(const PieceTable& t, int c, bool ascending) {
    return ascending ? t.ascending[static_cast<std::size_t>(c + ShiftOffset)]
                     : t.descending[static_cast<std::size_t>(c)];
}

// Every pattern list, for every filed placement of both sides, checked against a reference
// worked out from cell coordinates: the cells named, their order, and each pattern's sets.
TEST_F(HolePatternsTest, EveryListNamesExactlyTheCellsThePlacementCouldIsolate) {
    for (const Side side : Sides)
        for (int k = 0; k < PieceCount; ++k)
            for (int c = 0; c < CellCount; ++c)
                for (const Placement* r =
                         list_under(PieceTables[static_cast<std::size_t>(k)], c, side.ascending);
                     !r->mask.empty(); ++r) {
                    // Checked first because patterns_of reads through the pointer.
                    ASSERT_NE(r->holes, nullptr) << side.name << " piece " << k << " cell " << c;
                    // Ascending masks are moved back to plain cell numbers, which the reference
                    // works in; the patterns are compared in their stored, shifted form.
                    const std::uint64_t cells =
                        side.ascending ? r->mask.bits() >> ShiftOffset : r->mask.bits();
                    const int shift = side.ascending ? ShiftOffset : 0;
                    std::vector<int> named;
                    for (const HolePattern& h : patterns_of(r->holes)) {
                        const int n = named_cell(h, side.ascending);
                        // A bad pattern is still recorded, as -1, so that the comparison of the
                        // lists fails below. Its sets are skipped because -1 is no valid shift for
                        // bit.
                        named.push_back(n);
                        if (n < 0) continue;
                        EXPECT_EQ(h.mask.bits(), (neighbours_of(n) | bit(n)) << shift)
                            << side.name << " cell " << n;
                        EXPECT_EQ(h.expected.bits(), neighbours_of(n) << shift)
                            << side.name << " cell " << n;
                    }
                    // Comparing whole vectors checks the order as well, and catches a cell that is
                    // missing, extra or named twice.
                    EXPECT_EQ(named, cells_it_could_isolate(cells, c, side.ascending))
                        << side.name << " piece " << k << " cell " << c << std::hex << " placement "
                        << cells;
                }
}

TEST_F(HolePatternsTest, PatternTotalsMatchTheBuiltInPieces) {
    for (const Side side : Sides) {
        // The totals add up the list lengths of the placements, so a cell named by many placements
        // counts many times. They are tied to the built-in pieces and change with any change to a
        // shape or to how placements are filed.
        std::size_t total = 0, longest = 0;
        for (const PieceTable& t : PieceTables)
            for (int c = 0; c < CellCount; ++c)
                for (const Placement* r = list_under(t, c, side.ascending); !r->mask.empty(); ++r) {
                    const std::size_t n = patterns_of(r->holes).size();
                    total += n;
                    longest = std::max(longest, n);
                }
        EXPECT_EQ(total, side.ascending ? 27054U : 27350U) << side.name;
        EXPECT_EQ(longest, 20U) << side.name << ": the longest list of any placement";
    }
}

std::vector<int> cells_named(const HolePattern* list, bool shifted) {
    std::vector<int> out;
    for (const HolePattern& h : patterns_of(list)) out.push_back(named_cell(h, shifted));
    return out;
}

TEST_F(HolePatternsTest, FirstPlacementOfPieceZeroHasTheListedPatterns) {
    const PieceTable& t = PieceTables[0];
    // Index 4 is cell 0 plus the shift, so these are the placements whose lowest cell is 0. The
    // same five cells appear below under their highest cell, 14, on the descending side.
    const Placement& up = t.ascending[4][0];
    ASSERT_EQ(up.mask, to_shifted(cell_set_of({0, 1, 2, 12, 14})));
    EXPECT_EQ(cells_named(up.holes, true), (std::vector<int>{3, 4, 5, 13, 15, 17, 24, 26}));
    // The first pattern names cell 3, whose neighbours are 0, 4, 6 and 15. Four bits higher these
    // are 4, 8, 10 and 19, with the cell itself at 7.
    EXPECT_EQ(up.holes[0].mask, cell_set_of({4, 7, 8, 10, 19}));
    EXPECT_EQ(up.holes[0].expected, cell_set_of({4, 8, 10, 19}));
    // Eight patterns fill entries 0 to 7, so entry 8 has to be the empty one that ends the list.
    EXPECT_TRUE(up.holes[8].mask.empty() && up.holes[8].expected.empty());

    const Placement& down = t.descending[14][0];
    ASSERT_EQ(down.mask, cell_set_of({0, 1, 2, 12, 14}));
    // Cells 15, 17, 24 and 26 drop out: they lie above the anchor 14, where the descending side
    // has no cells left to fill.
    EXPECT_EQ(cells_named(down.holes, false), (std::vector<int>{3, 4, 5, 13}));
    EXPECT_EQ(down.holes[0].mask, cell_set_of({0, 3, 4, 6, 15}));
    EXPECT_EQ(down.holes[0].expected, cell_set_of({0, 4, 6, 15}));
    EXPECT_TRUE(down.holes[4].mask.empty() && down.holes[4].expected.empty());
}

TEST_F(HolePatternsTest, OnlyTheTopSymmetryPlacementHasAnEmptyList) {
    int empty_lists = 0;
    for (const Side side : Sides)
        for (int k = 0; k < PieceCount; ++k)
            for (int c = 0; c < CellCount; ++c)
                for (const Placement* r =
                         list_under(PieceTables[static_cast<std::size_t>(k)], c, side.ascending);
                     !r->mask.empty(); ++r)
                    if (r->holes[0].mask.empty()) {
                        ++empty_lists;
                        EXPECT_TRUE(side.ascending);
                        EXPECT_EQ(k, SymmetryPiece);
                        EXPECT_EQ(c, 55);
                        EXPECT_EQ(r->mask, to_shifted(cell_set_of({55, 56, 57, 58, 59})));
                    }
    EXPECT_EQ(empty_lists, 1);
}

// Each distinct pattern in the tables, tried on boards built from cell coordinates: it must
// match exactly when its cell is empty and every face neighbour is full, whatever the rest.
TEST_F(HolePatternsTest, APatternMatchesExactlyWhenItsCellIsWalledIn) {
    // One flag for each side and cell. A pattern depends on nothing else, so the many placements
    // that name the same cell need just one trial; index 1 is the ascending side.
    std::array<std::array<bool, CellCount>, 2> tried{};
    for (const Side side : Sides)
        for (const PieceTable& t : PieceTables)
            for (int c = 0; c < CellCount; ++c)
                for (const Placement* r = list_under(t, c, side.ascending); !r->mask.empty(); ++r)
                    for (const HolePattern& h : patterns_of(r->holes)) {
                        const int n = named_cell(h, side.ascending);
                        ASSERT_GE(n, 0);
                        bool& done = tried[side.ascending ? 1 : 0][static_cast<std::size_t>(n)];
                        if (done) continue;
                        done = true;
                        // Boards are made in plain cell numbers and moved to the form the pattern
                        // expects, shifted for the ascending side.
                        const auto board = [&](std::uint64_t cells) {
                            return CellSet::from_bits(side.ascending ? cells << ShiftOffset
                                                                     : cells);
                        };
                        const std::uint64_t around = neighbours_of(n);
                        // The two boards that must match are the extremes: everything else full,
                        // and everything else empty. The three after them fail because the cell
                        // itself is full or its neighbours are empty.
                        EXPECT_TRUE(matches(h, board(FullBoxCells & ~bit(n))))
                            << side.name << ' ' << n;
                        EXPECT_TRUE(matches(h, board(around))) << side.name << ' ' << n;
                        EXPECT_FALSE(matches(h, board(FullBoxCells))) << side.name << ' ' << n;
                        EXPECT_FALSE(matches(h, board(around | bit(n)))) << side.name << ' ' << n;
                        EXPECT_FALSE(matches(h, board(0))) << side.name << ' ' << n;
                        // One neighbour is emptied at a time, so that a pattern which left a
                        // single neighbour out of its sets would be caught.
                        for (int m = 0; m < CellCount; ++m) {
                            if ((around & bit(m)) == 0) continue;
                            EXPECT_FALSE(matches(h, board(FullBoxCells & ~bit(n) & ~bit(m))))
                                << side.name << ' ' << n << " with neighbour " << m << " empty";
                        }
                    }
    // Every cell but the first can be walled in from above, every cell but the last from below.
    for (int n = 0; n < CellCount; ++n) {
        // Ascending candidates start one above the anchor, so cell 0 can't be among them;
        // descending ones stop one below it, which rules out the last cell.
        EXPECT_EQ(tried[1][static_cast<std::size_t>(n)], n != 0) << "ascending " << n;
        EXPECT_EQ(tried[0][static_cast<std::size_t>(n)], n != CellCount - 1) << "descending " << n;
    }
}

// ---------------------------------------------------------------------------------------
// add_hole_pattern on its own scratch list

using PatternList = std::array<HolePattern, HolePatternCapacity>;

// Compares the whole array, including entries past the end of the list, so a stray write there is
// seen as well.
bool same_bytes(const PatternList& a, const PatternList& b) {
    return std::memcmp(a.data(), b.data(), sizeof(PatternList)) == 0;
}

// The return value is the number of patterns added, 1 or 0, which lets a caller sum up the calls.
TEST(AddHolePattern, AppendsNewMasksAndRefusesRepeats) {
    PatternList list{};
    const CellSet first = cell_set_of({0, 1, 3, 12});
    EXPECT_EQ(add_hole_pattern(list, first, cell_set_of({1, 3, 12})), 1);
    EXPECT_EQ(list[0].mask, first);
    EXPECT_EQ(list[0].expected, cell_set_of({1, 3, 12}));

    // Masks that differ from an earlier one in a single half are new.
    const CellSet same_low = CellSet{first.lo, 1};
    // Bit 8 is not in first, so this mask differs in the low half alone, as same_low does in the
    // high half. A comparison that looked at one half would take one of the two for a repeat.
    const CellSet same_high = CellSet{first.lo | 0x100U, first.hi};
    EXPECT_EQ(add_hole_pattern(list, same_low, CellSet{2, 0}), 1);
    EXPECT_EQ(add_hole_pattern(list, same_high, CellSet{4, 0}), 1);
    EXPECT_EQ(list[1].mask, same_low);
    EXPECT_EQ(list[2].mask, same_high);
    EXPECT_EQ(list[2].expected, (CellSet{4, 0}));
    EXPECT_TRUE(list[3].mask.empty());

    // A mask already present is refused, whatever the expected value, and nothing changes.
    const PatternList before = list;
    // The mask alone decides what counts as a repeat: here the expected value differs from the
    // stored one and the pattern is still refused.
    EXPECT_EQ(add_hole_pattern(list, first, cell_set_of({1})), 0);
    EXPECT_EQ(add_hole_pattern(list, same_high, CellSet{4, 0}), 0);
    EXPECT_TRUE(same_bytes(list, before));
}

// Masks run from 1 to HolePatternCapacity, so they all differ and none is empty. An empty one
// would end the list early and leave it short of full.
PatternList full_pattern_list() {
    PatternList list{};
    for (std::size_t i = 0; i < HolePatternCapacity; ++i)
        list[i] = {CellSet::from_bits(i + 1), CellSet::from_bits(i)};
    return list;
}

TEST(AddHolePattern, AFullListStillRefusesARepeat) {
    PatternList list = full_pattern_list();
    const PatternList before = list;
    // This mask is the last entry of the list. The search must go through the full array, where no
    // empty mask marks the end, and find the repeat before the lack of room is treated as an
    // error.
    EXPECT_EQ(add_hole_pattern(list, CellSet::from_bits(HolePatternCapacity), CellSet{}), 0);
    EXPECT_TRUE(same_bytes(list, before));
}

TEST(AddHolePatternDeathTest, AFullListStopsOnANewMask) {
    // In this style the child process starts the test program afresh and runs this test up to the
    // exit, so the flag has to be set before EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PatternList list = full_pattern_list();
    // The mask with bit 59 alone equals none of the small numbers in the list, so it is new and
    // has no place to go. The program must stop with status 2 and not write past the array or drop
    // the pattern silently.
    EXPECT_EXIT(add_hole_pattern(list, cell_set_of({59}), CellSet{}), testing::ExitedWithCode(2),
                "cubepack: capacity exceeded: ");
}

} // namespace
} // namespace cubepack
