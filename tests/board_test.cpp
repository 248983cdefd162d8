// Cell numbering, CellSet halves, the shifted representation, the five lookup tables, the
// FNV hashes and the fatal messages. Expected values are fixed figures, or are recomputed
// here from cell coordinates by a route that does not use the tables under test.
#include <gtest/gtest.h>

#include "test_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/bit_tables.h"
#include "board/cell_set.h"
#include "board/fnv_hash.h"
#include "errors/fatal_error.h"

namespace cubepack {
namespace {

// Cell coordinates as the tests work them out for themselves; the neighbour tests take their
// distances from these and not from the tables.
struct Coord {
    int x, y, z;
};

// Cell number -> coordinates by division, the inverse of cell = x + 3y + 12z.
Coord coord_of(int k) {
    // A row has 3 cells and a layer 12, so z needs no remainder while k is below 60. Cell 59 gives
    // 59 % 3 = 2, 19 % 4 = 3 and 59 / 12 = 4, the corner (2, 3, 4).
    return {k % 3, (k / 3) % 4, k / 12};
}

// i must lie in 0..63, as a shift by 64 or by a negative count is undefined. The 1 is widened
// before the shift, since an int could not hold the bits of the upper cells.
std::uint64_t bit(int i) {
    return std::uint64_t{1} << i;
}

using test::SplitMix;

// A spread of sets of real cells (bits 0..59 only): empty, full, single cells, runs and
// pseudo-random masks of varied density.
std::vector<CellSet> sample_real_sets() {
    // The list holds 2 + 60 + 61 + 500 = 623 sets. Some repeat, which does no harm, because the
    // tests look at each set by itself.
    std::vector<CellSet> sets;
    sets.push_back(CellSet{});
    sets.push_back(FullBox);
    for (int k = 0; k < CellCount; ++k) sets.push_back(CellSet::from_bits(bit(k)));
    // The end is included: k = 0 gives the empty set again and k = 60 the full box, so the runs
    // cover each length from 0 to 60.
    for (int k = 0; k <= CellCount; ++k)
        sets.push_back(CellSet::from_bits(bit(k) - 1)); // cells below k
    // The seed is fixed and the generator is made anew in each call, so the tests that share these
    // sets see the same ones.
    SplitMix rng{12345};
    for (int i = 0; i < 500; ++i) {
        std::uint64_t v = rng.next();
        // A lone word has about half its bits set; the AND of two leaves about a quarter, and the
        // OR in the next line about three quarters.
        if (i % 3 == 1) v &= rng.next();
        if (i % 3 == 2) v |= rng.next();
        // Bits 60..63 must go: to_shifted moves a set up four places and would push them out of
        // the word, so the round trip could not bring them back.
        sets.push_back(CellSet::from_bits(v & FullBoxBits));
    }
    return sets;
}

// ---------------------------------------------------------------------------------------
// Cell numbering and the CellSet halves

TEST(CellNumbering, MatchesTheLayerFigure) {
    EXPECT_EQ(cell_index(0, 0, 0), 0);
    EXPECT_EQ(cell_index(2, 0, 0), 2);
    EXPECT_EQ(cell_index(0, 1, 0), 3);
    EXPECT_EQ(cell_index(2, 3, 0), 11);
    EXPECT_EQ(cell_index(0, 0, 1), 12);
    // One step in x adds 1, in y 3 and in z 12, so (1, 1, 1) is 1 + 3 + 12 = 16.
    EXPECT_EQ(cell_index(1, 1, 1), 16);
    EXPECT_EQ(cell_index(0, 0, 4), 48);
    EXPECT_EQ(cell_index(2, 3, 4), 59);
}

TEST(CellNumbering, IsABijectionOntoZeroToFiftyNine) {
    std::vector<int> seen(CellCount, 0);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) {
                const int k = cell_index(x, y, z);
                // These two stop the test instead of noting the failure and going on, because k
                // indexes seen next and a wrong value would write outside the vector.
                ASSERT_GE(k, 0);
                ASSERT_LT(k, CellCount);
                ++seen[static_cast<std::size_t>(k)];
                const Coord c = coord_of(k);
                EXPECT_EQ(c.x, x);
                EXPECT_EQ(c.y, y);
                EXPECT_EQ(c.z, z);
            }
    // The loops visit 60 places and each cell must turn up exactly once, so a number given twice
    // shows both as a 2 and as a 0 elsewhere.
    for (int k = 0; k < CellCount; ++k)
        EXPECT_EQ(seen[static_cast<std::size_t>(k)], 1) << "cell " << k;
}

TEST(CellNumbering, BoxConstants) {
    EXPECT_EQ(BoxX, 3);
    EXPECT_EQ(BoxY, 4);
    EXPECT_EQ(BoxZ, 5);
    EXPECT_EQ(CellCount, 60);
    EXPECT_EQ(ShiftOffset, 4);
}

TEST(CellSetHalves, LowHalfHoldsCellsZeroToThirtyOne) {
    // This runs to 64 and not to CellCount: a CellSet carries all 64 bits, also the four above the
    // last real cell.
    for (int k = 0; k < 64; ++k) {
        const CellSet s = CellSet::from_bits(bit(k));
        if (k < 32) {
            EXPECT_EQ(s.lo, HalfSet{1} << k) << k;
            EXPECT_EQ(s.hi, 0u) << k;
        } else {
            EXPECT_EQ(s.lo, 0u) << k;
            EXPECT_EQ(s.hi, HalfSet{1} << (k - 32)) << k;
        }
        EXPECT_EQ(s.bits(), bit(k));
    }
}

TEST(CellSetHalves, FullBoxIsAllOnesLowAndTwentyEightBitsHigh) {
    EXPECT_EQ(FullBox.lo, 0xFFFFFFFFu);
    EXPECT_EQ(FullBox.hi, 0x0FFFFFFFu);
    EXPECT_EQ(FullBox.bits(), 0x0FFFFFFFFFFFFFFFULL);
    EXPECT_EQ(FullBoxBits, 0x0FFFFFFFFFFFFFFFULL);
}

TEST(CellSetHalves, EmptyOnlyWhenBothHalvesAreZero) {
    EXPECT_TRUE(CellSet{}.empty());
    EXPECT_FALSE((CellSet{1, 0}).empty());
    EXPECT_FALSE((CellSet{0, 1}).empty());
    // Bit 27 of the high half is cell 32 + 27 = 59, the last real one.
    EXPECT_FALSE((CellSet{0, 0x08000000}).empty());
}

TEST(CellSetHalves, OperationsWorkOnBothHalves) {
    const CellSet a{0xF0F0F0F0u, 0x0000FFFFu};
    const CellSet b{0xFF00FF00u, 0x00FF00FFu};
    const CellSet both = a & b;
    EXPECT_EQ(both.lo, 0xF000F000u);
    EXPECT_EQ(both.hi, 0x000000FFu);
    const CellSet either = a | b;
    EXPECT_EQ(either.lo, 0xFFF0FFF0u);
    EXPECT_EQ(either.hi, 0x00FFFFFFu);
    // The complement flips all 64 bits, so it also sets bits 60..63, which are no cells: the high
    // half here ends up with its top four bits on. Code that wants the free cells of the box has
    // to mask with FullBox.
    const CellSet inv = ~a;
    EXPECT_EQ(inv.lo, 0x0F0F0F0Fu);
    EXPECT_EQ(inv.hi, 0xFFFF0000u);
    EXPECT_TRUE(a == (CellSet{0xF0F0F0F0u, 0x0000FFFFu}));
    // This set and the next each differ from a by one bit in one half, so a comparison that
    // skipped either half would fail here.
    EXPECT_FALSE(a == (CellSet{0xF0F0F0F0u, 0x0000FFFEu}));
    EXPECT_FALSE(a == (CellSet{0xF0F0F0F1u, 0x0000FFFFu}));
}

TEST(CellSetHalves, CellSetOfAndLowestHighest) {
    const CellSet s = cell_set_of({0, 3, 12, 15, 18});
    EXPECT_EQ(s.bits(), bit(0) | bit(3) | bit(12) | bit(15) | bit(18));
    EXPECT_EQ(lowest_cell(s), 0);
    EXPECT_EQ(highest_cell(s), 18);
    // The set straddles the halves: 31 is the top bit of lo, 32 the bottom bit of hi and 59 its
    // bit 27. The lowest cell must therefore come from lo and the highest from hi.
    const CellSet t = cell_set_of({31, 32, 59});
    EXPECT_EQ(t.lo, 0x80000000u);
    EXPECT_EQ(t.hi, 0x08000001u);
    EXPECT_EQ(lowest_cell(t), 31);
    EXPECT_EQ(highest_cell(t), 59);
    EXPECT_EQ(lowest_cell(FullBox), 0);
    EXPECT_EQ(highest_cell(FullBox), 59);
}

// ---------------------------------------------------------------------------------------
// Shifted representation

TEST(ShiftedRepresentation, FullBoxConversion) {
    const CellSet full{0xFFFFFFFFu, 0x0FFFFFFFu};
    const CellSet shifted = to_shifted(full);
    // Sixty cells moved up by four fill bits 4..63 exactly, so nothing is lost at the top and only
    // the lowest four bits stay clear.
    EXPECT_EQ(shifted.lo, 0xFFFFFFF0u);
    EXPECT_EQ(shifted.hi, 0xFFFFFFFFu);
    EXPECT_TRUE(from_shifted(shifted) == full);
}

TEST(ShiftedRepresentation, EachCellMovesUpFourBits) {
    for (int k = 0; k < CellCount; ++k) {
        const CellSet s = to_shifted(CellSet::from_bits(bit(k)));
        EXPECT_EQ(s.bits(), bit(k + 4)) << "cell " << k;
        // Cell 27 lands on bit 31, the last of the low half; cell 28 lands on bit 32, which is bit
        // 0 of the high half.
        if (k < 28) {
            EXPECT_EQ(s.lo, HalfSet{1} << (k + 4)) << "cell " << k;
            EXPECT_EQ(s.hi, 0u) << "cell " << k;
        } else {
            // The shifted high half holds exactly cells 28..59, bit j = cell j + 28.
            EXPECT_EQ(s.lo, 0u) << "cell " << k;
            EXPECT_EQ(s.hi, HalfSet{1} << (k - 28)) << "cell " << k;
        }
    }
}

TEST(ShiftedRepresentation, HalfFormulaAgreesWithSixtyFourBitShift) {
    for (const CellSet& s : sample_real_sets()) {
        const CellSet t = to_shifted(s);
        EXPECT_EQ(t.bits(), s.bits() << 4) << std::hex << s.bits();
        // lo' = lo << 4; hi' = (hi << 4) | (lo >> 28), written out independently.
        EXPECT_EQ(t.lo, static_cast<HalfSet>(s.lo << 4));
        // The lo >> 28 term carries cells 28..31 over the boundary. Cell 30, for one, becomes bit
        // 2 of the high half; without the term these four cells would vanish.
        EXPECT_EQ(t.hi, static_cast<HalfSet>((s.hi << 4) | (s.lo >> 28)));
        EXPECT_EQ(t.lo & 0xFu, 0u) << "bits 0..3 are never set";
    }
}

TEST(ShiftedRepresentation, RoundTripForSetsOfRealCells) {
    for (const CellSet& s : sample_real_sets()) {
        EXPECT_TRUE(from_shifted(to_shifted(s)) == s) << std::hex << s.bits();
    }
}

TEST(ShiftedRepresentation, FromShiftedMovesDownFourBits) {
    // Starts at 4 because a lower bit has no place to move down to, and bit(j - 4) would shift by
    // a negative count.
    for (int j = 4; j < 64; ++j) {
        EXPECT_EQ(from_shifted(CellSet::from_bits(bit(j))).bits(), bit(j - 4)) << j;
    }
    EXPECT_TRUE(from_shifted(CellSet{0xFFFFFFF0u, 0xFFFFFFFFu}) == FullBox);
}

// ---------------------------------------------------------------------------------------
// SingleBit64, BitsBelow64, SingleBit32

TEST(SingleBit64, FigureValues) {
    EXPECT_EQ(SingleBit64[0].bits(), 1u);
    EXPECT_EQ(SingleBit64[0].lo, 1u);
    EXPECT_EQ(SingleBit64[0].hi, 0u);
    EXPECT_EQ(SingleBit64[63].bits(), 0x8000000000000000ULL);
    EXPECT_EQ(SingleBit64[63].lo, 0u);
    EXPECT_EQ(SingleBit64[63].hi, 0x80000000u);
}

TEST(SingleBit64, EveryEntryIsBitIAlone) {
    ASSERT_EQ(SingleBit64.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(SingleBit64[static_cast<std::size_t>(i)].bits(), bit(i)) << i;
}

TEST(BitsBelow64, FigureValues) {
    EXPECT_TRUE(BitsBelow64[0].empty());
    EXPECT_EQ(BitsBelow64[32].lo, 0xFFFFFFFFu);
    EXPECT_EQ(BitsBelow64[32].hi, 0u);
    // Entry i leaves out bit i itself, so the last entry still lacks bit 63 and no entry is all
    // ones.
    EXPECT_EQ(BitsBelow64[63].bits(), 0x7FFFFFFFFFFFFFFFULL);
    EXPECT_EQ(BitsBelow64[63].lo, 0xFFFFFFFFu);
    EXPECT_EQ(BitsBelow64[63].hi, 0x7FFFFFFFu);
}

TEST(BitsBelow64, EveryEntryIsAllBitsBelowI) {
    ASSERT_EQ(BitsBelow64.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        // Built up bit by bit, so it does not lean on the usual subtraction trick. For i = 3 it
        // gathers 1 | 2 | 4 = 7; for i = 0 the loop does not run and the set is empty.
        std::uint64_t expected = 0;
        for (int j = 0; j < i; ++j) expected |= bit(j);
        EXPECT_EQ(BitsBelow64[static_cast<std::size_t>(i)].bits(), expected) << i;
    }
}

TEST(SingleBit32, FigureValues) {
    EXPECT_EQ(SingleBit32[0], 1u);
    EXPECT_EQ(SingleBit32[31], 0x80000000u);
    // The index wraps at 32, so entries 0 and 32 are equal: an entry does not tell which half it
    // belongs to, and the caller has to know.
    EXPECT_EQ(SingleBit32[32], 1u);
    EXPECT_EQ(SingleBit32[63], 0x80000000u);
}

TEST(SingleBit32, EntryIsTheBitWithinItsHalf) {
    ASSERT_EQ(SingleBit32.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        const CellSet one = CellSet::from_bits(bit(i));
        // The bit of i within whichever half holds it.
        const HalfSet within = i < 32 ? one.lo : one.hi;
        EXPECT_EQ(SingleBit32[static_cast<std::size_t>(i)], within) << i;
    }
}

TEST(SingleBit32, ShiftedIndexSelectsTheCellInTheShiftedHighHalf) {
    // The ascending search indexes by shifted index 32..63, i.e. cells 28..59.
    for (int k = 28; k < CellCount; ++k) {
        // Cell 28 has shifted index 32, whose entry is 1, and to_shifted puts that cell on bit 0
        // of the high half. Cell 59 has index 63 and gets the top bit.
        EXPECT_EQ(SingleBit32[static_cast<std::size_t>(k + 4)],
                  to_shifted(SingleBit64[static_cast<std::size_t>(k)]).hi)
            << "cell " << k;
    }
}

// ---------------------------------------------------------------------------------------
// Neighbours and CellAndNeighbours

TEST(NeighbourTables, FigureValues) {
    EXPECT_TRUE(Neighbours[0] == cell_set_of({1, 3, 12}));
    // 0x100A is bits 1, 3 and 12, one step from cell 0 along x, y and z; 0x100B adds bit 0 for the
    // cell itself.
    EXPECT_EQ(Neighbours[0].bits(), 0x100Au);
    EXPECT_EQ(CellAndNeighbours[0].bits(), 0x100Bu);
    // Cell 16 is (1, 1, 1), away from every wall, so it has both neighbours on each axis: 16 ± 1,
    // 16 ± 3 and 16 ± 12.
    EXPECT_TRUE(Neighbours[16] == cell_set_of({4, 13, 15, 17, 19, 28}));
    EXPECT_TRUE(Neighbours[59] == cell_set_of({47, 56, 58}));
    EXPECT_TRUE(CellAndNeighbours[59] == cell_set_of({47, 56, 58, 59}));
}

TEST(NeighbourTables, EntriesSixtyToSixtyThreeAreEmpty) {
    ASSERT_EQ(Neighbours.size(), 64u);
    ASSERT_EQ(CellAndNeighbours.size(), 64u);
    // These indexes name no real cell, so CellAndNeighbours leaves out even the index's own bit.
    for (std::size_t k = 60; k < 64; ++k) {
        EXPECT_TRUE(Neighbours[k].empty()) << k;
        EXPECT_TRUE(CellAndNeighbours[k].empty()) << k;
    }
}

TEST(NeighbourTables, CellAndNeighboursIsNeighboursPlusTheCell) {
    for (std::size_t k = 0; k < 64; ++k) {
        // The equality holds for real cells only: entries 60..63 are empty, while SingleBit64 has
        // a bit there. The check below holds for all 64.
        if (k < 60) {
            EXPECT_TRUE(CellAndNeighbours[k] == (Neighbours[k] | SingleBit64[k])) << k;
        }
        EXPECT_TRUE((Neighbours[k] & SingleBit64[k]).empty())
            << "a cell is not its own neighbour: " << k;
    }
}

TEST(NeighbourTables, AgreeWithManhattanDistanceOne) {
    for (int a = 0; a < CellCount; ++a) {
        const Coord ca = coord_of(a);
        std::uint64_t expected = 0;
        for (int b = 0; b < CellCount; ++b) {
            const Coord cb = coord_of(b);
            const int d = std::abs(ca.x - cb.x) + std::abs(ca.y - cb.y) + std::abs(ca.z - cb.z);
            // Going by distance keeps rows apart: cells 2 and 3 have consecutive numbers but lie
            // at (2, 0, 0) and (0, 1, 0), a distance of 3, so they are not neighbours.
            if (d == 1) expected |= bit(b);
        }
        EXPECT_EQ(Neighbours[static_cast<std::size_t>(a)].bits(), expected) << "cell " << a;
        EXPECT_EQ(CellAndNeighbours[static_cast<std::size_t>(a)].bits(), expected | bit(a))
            << "cell " << a;
    }
}

TEST(NeighbourTables, NeighbourCountsAndSymmetry) {
    int corners = 0;
    int interior = 0;
    for (int a = 0; a < CellCount; ++a) {
        const std::uint64_t n = Neighbours[static_cast<std::size_t>(a)].bits();
        EXPECT_EQ(n & ~FullBoxBits, 0u) << "neighbours stay inside the box: " << a;
        const int count = __builtin_popcountll(n);
        // Each side of the box is at least 3 long, so a cell touches at most one wall per axis and
        // loses at most three of its six neighbours.
        EXPECT_GE(count, 3) << a;
        EXPECT_LE(count, 6) << a;
        if (count == 3) ++corners;
        if (count == 6) ++interior;
        for (int b = 0; b < CellCount; ++b) {
            // The shift binds tighter than the &, so this reads bit b of n. The relation must hold
            // both ways, hence the same bit is read from b's entry.
            const bool ab = (n >> b & 1) != 0;
            const bool ba = (Neighbours[static_cast<std::size_t>(b)].bits() >> a & 1) != 0;
            EXPECT_EQ(ab, ba) << a << " / " << b;
        }
    }
    EXPECT_EQ(corners, 8);
    EXPECT_EQ(interior, 1 * 2 * 3); // interior block of a 3 x 4 x 5 box
}

// The published FNV-1a figures; a word goes in as its bytes, lowest first.
TEST(FnvHash, OneAMatchesThePublishedValues) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
    for (const std::uint64_t word : {0x0ULL, 0x1ULL, 0x0123456789abcdefULL}) {
        std::string bytes;
        // The shifts take the lowest byte first on any machine, whatever its own byte order. The
        // string keeps zero bytes, so even word 0 goes in as eight bytes.
        for (int i = 0; i < 8; ++i) bytes += static_cast<char>(word >> (8 * i));
        Fnv1a64 h;
        h.add_word(word);
        EXPECT_EQ(h.value, fnv1a64(bytes)) << word;
    }
}

// The word hash seeds the split's probes, so its values are pinned: worked out by hand from
// the offset basis and the prime. It is not FNV-1a of the same words' bytes.
TEST(FnvHash, TheWordHashKeepsItsValues) {
    EXPECT_EQ(FnvWordHash(0).value, FnvOffsetBasis);
    FnvWordHash one(0);
    one.add(1);
    // The whole word takes one round, (basis ^ 1) * prime. add_word below puts the same word
    // through eight rounds, one for each byte, and so ends elsewhere.
    EXPECT_EQ(one.value, 0xaf63bc4c8601b62cULL);
    Fnv1a64 bytes;
    bytes.add_word(1);
    EXPECT_EQ(bytes.value, 0x89cd31291d2aefa4ULL);
    // A seed other than 0 and two words in a row pin how the seed enters and how one round feeds
    // the next; the words' order counts.
    FnvWordHash seeded(7);
    seeded.add(0x0123456789abcdefULL);
    seeded.add(59);
    EXPECT_EQ(seeded.value, 0x040de91257712984ULL);
}

// Every fatal message is one line on standard error that starts with the name main set,
// and ends the process with status 2, whichever of the two ways it is raised.
struct FatalCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to only as long as they
    // capture nothing. The call must end the process; if it returned, the death test would fail.
    void (*raise)();
    const char* expected_stderr; // the whole of it, as a regular expression
};

// The second case also pins how a name and a limit become a sentence: 50000 has to appear in the
// text as plain digits.
const FatalCase FatalCases[] = {
    {"FatalError", [] { fatal_error("out of memory while building the tables"); },
     "^cubepack_st: out of memory while building the tables\n$"},
    {"CapacityExceeded", [] { capacity_exceeded("the allocation registry", 50000); },
     "^cubepack_st: capacity exceeded: the allocation registry holds at most 50000 entries\n$"},
};

// GoogleTest runs suites whose names end in DeathTest ahead of the others, before other tests can
// have started threads, so the ending matters.
class FatalErrorDeathTest : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalErrorDeathTest, OneLineNamingTheProgramAndStatusTwo) {
    // In this style the child process starts the test program again and runs just this test,
    // instead of going on from a bare fork, which is unreliable once there are other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child alone, so the program name set there does not reach the other
    // tests. Both the exit status and the child's standard error have to match.
    EXPECT_EXIT(
        {
            set_fatal_error_program("cubepack_st");
            GetParam().raise();
        },
        testing::ExitedWithCode(2), GetParam().expected_stderr);
}

INSTANTIATE_TEST_SUITE_P(BothWays, FatalErrorDeathTest, testing::ValuesIn(FatalCases),
                         [](const testing::TestParamInfo<FatalCase>& p) { return p.param.name; });

} // namespace
} // namespace cubepack
