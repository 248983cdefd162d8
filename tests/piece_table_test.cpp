// The twelve piece tables: placements filed by anchor, common masks, hints and compact lists.
#include <gtest/gtest.h>

#include "test_support.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "board/cell_set.h"
#include "pieces/pieces.h"
#include "pieces/placements.h"
#include "tables/piece_table.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {
namespace {

// Positions run from 0 to 63. The 64-bit one matters because a plain int shifted by 31 or more
// could not reach the upper cells or the shifted positions up to 63.
constexpr std::uint64_t bit(int i) {
    return std::uint64_t{1} << i;
}

// Lowest and highest cell by a plain scan over the cell bits.
int lowest_covered(std::uint64_t cells) {
    // The set must hold at least one cell, since the scan stops on nothing but a set bit. For {0,
    // 1, 2, 12, 14} it stops at once, at 0.
    int c = 0;
    while ((cells & bit(c)) == 0) ++c;
    return c;
}
// Expects plain, unshifted cells: the scan starts at cell 59, so it would not see bits above that.
// As with the upward scan, the set must not be empty. {0, 1, 2, 12, 14} gives 14.
int highest_covered(std::uint64_t cells) {
    int c = CellCount - 1;
    while ((cells & bit(c)) == 0) --c;
    return c;
}

// The next-cell hints derived with whole-word bit operations rather than a walk.
std::int32_t expected_ascending_hint(std::uint64_t shifted, int s) {
    // Selects the positions strictly above s. Position 63 has none above it and is handled apart,
    // because shifting a 64-bit word by 64 is undefined.
    const std::uint64_t above = s >= 63 ? 0 : ~std::uint64_t{0} << (s + 1);
    const std::uint64_t open = ~shifted & above;
    // 64 means that the covered run reaches the top position. For {0, 1, 2, 12, 14} shifted by
    // four the bits are 4, 5, 6, 16 and 18, so from s = 4 the lowest open one is 7.
    return open == 0 ? 64 : std::countr_zero(open);
}
// bit(c) - 1 selects the cells below c, which is no cell when c is 0, so the result is then -1.
// For {0, 1, 2, 12, 14} and c = 14, cell 13 is the highest open one.
std::int32_t expected_descending_hint(std::uint64_t cells, int c) {
    const std::uint64_t open = ~cells & (bit(c) - 1);
    return open == 0 ? -1 : 63 - std::countl_zero(open);
}

// Walks to the record with the empty mask that ends a list and leaves that record out. The pointer
// must not be null; a list that holds just the terminator gives an empty vector.
std::vector<Placement> placements_of(const Placement* list) {
    std::vector<Placement> out;
    for (const Placement* r = list; !r->mask.empty(); ++r) out.push_back(*r);
    return out;
}
// Compact lists end at a zero half mask instead of an empty cell set.
std::vector<CompactPlacement> compacts_of(const CompactPlacement* list) {
    std::vector<CompactPlacement> out;
    for (const CompactPlacement* r = list; r->mask != 0; ++r) out.push_back(*r);
    return out;
}
std::vector<CellSet> cell_sets_of(const CellSet* list) {
    std::vector<CellSet> out;
    for (const CellSet* p = list; !p->empty(); ++p) out.push_back(*p);
    return out;
}

// Repeats the two generation steps from the catalogue record, so that a table's stored placements
// can be compared with a list that never passed through the table builder.
std::vector<CellSet> generated_placements(int piece) {
    OrientationList orientations = orientation_list_of(piece);
    generate_orientations(orientations);
    static PlacementBuffer buffer;
    generate_placements(orientations, buffer);
    // The buffer is static and the next call overwrites it, so the caller gets a copy of the sets
    // up to the terminator.
    return cell_sets_of(buffer.data());
}

// The images of a set under the box's three half turns, computed from cell coordinates.
std::array<std::uint64_t, 3> half_turn_images(std::uint64_t cells) {
    std::array<std::uint64_t, 3> images{};
    for (int k = 0; k < CellCount; ++k) {
        if ((cells & bit(k)) == 0) continue;
        // Undoes the cell numbering x + 3y + 12z of the 3 x 4 x 5 box: cell 14 is x = 2, y = 0, z
        // = 1.
        const int x = k % 3, y = (k / 3) % 4, z = k / 12;
        // A half turn keeps one coordinate and reverses the other two. This one keeps z and takes
        // cell 14 to (0, 3, 1), which is cell 21, so {0, 1, 2, 12, 14} becomes {9, 10, 11, 21,
        // 23}.
        images[0] |= bit(cell_index(2 - x, 3 - y, z));
        images[1] |= bit(cell_index(2 - x, y, 4 - z));
        images[2] |= bit(cell_index(x, 3 - y, 4 - z));
    }
    return images;
}

// The fixture supplies the built tables; the tests below read them and change nothing.
class PieceTablesTest : public test::BuiltTablesTest {
protected:
    static const PieceTable& table(int k) { return PieceTables[static_cast<std::size_t>(k)]; }
};

// The sum is 2754, which returns below as the number of filed placements in either direction.
// Entry 6, the symmetry piece, is 126: its 504 generated placements fall into classes of four, and
// one of each class is kept.
constexpr std::array<std::uint32_t, PieceCount> ExpectedPlacementCounts = {
    252, 160, 224, 224, 576, 160, 126, 160, 288, 320, 40, 224};

TEST_F(PieceTablesTest, PlacementCountsMatchTheCatalogue) {
    for (int k = 0; k < PieceCount; ++k) {
        EXPECT_EQ(table(k).placement_count, ExpectedPlacementCounts[static_cast<std::size_t>(k)])
            << k;
        // This has to be an ASSERT, because the next check walks the list through the pointer.
        ASSERT_NE(table(k).placements, nullptr) << k;
        // The stored count and the terminator are two separate statements of the list's length,
        // and they must agree.
        EXPECT_EQ(cell_sets_of(table(k).placements).size(), table(k).placement_count) << k;
    }
}

TEST_F(PieceTablesTest, PlacementCopyIsTheGeneratedListWithOneSymmetryClassMemberEach) {
    for (int k = 0; k < PieceCount; ++k) {
        const std::vector<CellSet> generated = generated_placements(k);
        const std::vector<CellSet> kept = cell_sets_of(table(k).placements);
        if (k != SymmetryPiece) {
            // Comparing vectors checks the order as well as the contents.
            EXPECT_EQ(kept, generated) << k;
            continue;
        }
        // The symmetry piece keeps an ordered selection of its list: exactly one member of
        // every class of sets that the box's half turns map onto each other.
        EXPECT_EQ(generated.size(), 504U);
        // The cursor moves forward only, so a kept placement is found only if it comes after the
        // previous one in generation order. A swapped pair or a repeated entry would run the
        // cursor to the end.
        std::size_t next = 0;
        for (const CellSet p : kept) {
            while (next < generated.size() && !(generated[next] == p)) ++next;
            ASSERT_LT(next, generated.size()) << "kept placement not in generation order";
            ++next;
        }
        std::set<std::uint64_t> kept_bits;
        for (const CellSet p : kept) kept_bits.insert(p.bits());
        for (const CellSet p : generated) {
            // A set merges images that coincide, so a placement that a half turn maps onto itself
            // would not be counted twice.
            std::set<std::uint64_t> orbit{p.bits()};
            for (const std::uint64_t image : half_turn_images(p.bits())) orbit.insert(image);
            int members_kept = 0;
            for (const std::uint64_t member : orbit)
                members_kept += kept_bits.count(member) ? 1 : 0;
            // Zero would mean that a class was lost, two that the same arrangement could be
            // reached from two of its rotated forms.
            EXPECT_EQ(members_kept, 1) << std::hex << p.bits();
        }
    }
}

// Each anchor's list holds exactly the kept placements whose lowest (ascending) or highest
// (descending) cell is that anchor, in the order of the placement list copy.
TEST_F(PieceTablesTest, EveryPlacementIsFiledOncePerDirectionUnderItsAnchorInOrder) {
    std::size_t ascending_total = 0, descending_total = 0, largest = 0;
    for (int k = 0; k < PieceCount; ++k) {
        const std::vector<CellSet> kept = cell_sets_of(table(k).placements);
        for (int c = 0; c < CellCount; ++c) {
            // The two directions index differently: ascending lists sit at the cell plus
            // ShiftOffset and hold shifted masks, descending lists sit at the plain cell and hold
            // plain masks.
            const auto s = static_cast<std::size_t>(c + ShiftOffset);
            const auto d = static_cast<std::size_t>(c);
            ASSERT_NE(table(k).ascending[s], nullptr);
            ASSERT_NE(table(k).descending[d], nullptr);
            std::vector<std::uint64_t> want_up, want_down, got_up, got_down;
            for (const CellSet p : kept) {
                // Filtering the kept list in its own order gives the expected order within the
                // anchor too, since the vectors are compared element by element.
                if (lowest_covered(p.bits()) == c) want_up.push_back(p.bits() << ShiftOffset);
                if (highest_covered(p.bits()) == c) want_down.push_back(p.bits());
            }
            for (const Placement& r : placements_of(table(k).ascending[s]))
                got_up.push_back(r.mask.bits());
            for (const Placement& r : placements_of(table(k).descending[d]))
                got_down.push_back(r.mask.bits());
            EXPECT_EQ(got_up, want_up) << "piece " << k << " ascending cell " << c;
            EXPECT_EQ(got_down, want_down) << "piece " << k << " descending cell " << c;
            ascending_total += got_up.size();
            descending_total += got_down.size();
            largest = std::max({largest, got_up.size(), got_down.size()});
        }
    }
    // A placement has one lowest and one highest cell, so both totals equal the sum of the twelve
    // placement counts.
    EXPECT_EQ(ascending_total, 2754U);
    EXPECT_EQ(descending_total, 2754U);
    EXPECT_EQ(largest, 24U) << "the fullest anchor of any piece";
}

// Outside its range an array must keep null pointers and zero masks. That differs from an anchor
// inside the range with no placements, which has a non-null list holding just a terminator and a
// common mask of all ones.
TEST_F(PieceTablesTest, EntriesOutsideTheAnchorRangesStayEmpty) {
    for (int k = 0; k < PieceCount; ++k)
        for (int i = 0; i < BitPositions; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // Cell 0 sits at shifted index 4, so the indices below that name no cell. There is no
            // upper bound to check, as cell 59 lands on 63, the last index.
            if (i < ShiftOffset) {
                EXPECT_EQ(table(k).ascending[u], nullptr) << k << ' ' << i;
                EXPECT_TRUE(table(k).ascending_common[u].empty()) << k << ' ' << i;
            }
            if (i < FirstHighIndex) {
                EXPECT_EQ(table(k).high[u], nullptr) << k << ' ' << i;
                EXPECT_EQ(table(k).high_common[u], 0U) << k << ' ' << i;
            }
            // Descending entries use plain cell numbers, so the unused part lies at the top here,
            // from 60 on.
            if (i >= CellCount) {
                EXPECT_EQ(table(k).descending[u], nullptr) << k << ' ' << i;
                EXPECT_TRUE(table(k).descending_common[u].empty()) << k << ' ' << i;
            }
            if (i > LastLowCell) {
                EXPECT_EQ(table(k).low[u], nullptr) << k << ' ' << i;
                EXPECT_EQ(table(k).low_common[u], 0U) << k << ' ' << i;
            }
        }
}

TEST_F(PieceTablesTest, CompactListsAreTheMatchingHalfOfTheFullLists) {
    std::size_t high_total = 0, low_total = 0;
    for (int k = 0; k < PieceCount; ++k) {
        // From this index on, the anchor lies in the upper word. It is the lowest bit of its
        // placement, so the lower word must be zero and the upper half alone describes the
        // placement.
        for (int s = FirstHighIndex; s < BitPositions; ++s) {
            const auto u = static_cast<std::size_t>(s);
            ASSERT_NE(table(k).high[u], nullptr) << k << ' ' << s;
            const std::vector<Placement> full = placements_of(table(k).ascending[u]);
            const std::vector<CompactPlacement> half = compacts_of(table(k).high[u]);
            ASSERT_EQ(half.size(), full.size()) << k << ' ' << s;
            for (std::size_t i = 0; i < full.size(); ++i) {
                EXPECT_EQ(full[i].mask.lo, 0U) << "a high-half placement lies in cells 28..59";
                EXPECT_EQ(half[i].mask, full[i].mask.hi) << k << ' ' << s << ' ' << i;
                // The hint is copied unchanged: it remains a position in the full word and is not
                // counted from the start of the half.
                EXPECT_EQ(half[i].hint, full[i].hint) << k << ' ' << s << ' ' << i;
            }
            high_total += half.size();
        }
        // The mirror case: the anchor is the highest cell and lies in the lower word, so nothing
        // can be set in the upper one.
        for (int c = 0; c <= LastLowCell; ++c) {
            const auto u = static_cast<std::size_t>(c);
            ASSERT_NE(table(k).low[u], nullptr) << k << ' ' << c;
            const std::vector<Placement> full = placements_of(table(k).descending[u]);
            const std::vector<CompactPlacement> half = compacts_of(table(k).low[u]);
            ASSERT_EQ(half.size(), full.size()) << k << ' ' << c;
            for (std::size_t i = 0; i < full.size(); ++i) {
                EXPECT_EQ(full[i].mask.hi, 0U) << "a low-half placement lies in cells 0..31";
                EXPECT_EQ(half[i].mask, full[i].mask.lo) << k << ' ' << c << ' ' << i;
                EXPECT_EQ(half[i].hint, full[i].hint) << k << ' ' << c << ' ' << i;
            }
            low_total += half.size();
        }
    }
    EXPECT_EQ(high_total, 866U);
    EXPECT_EQ(low_total, 759U);
}

// The AND of a list's masks, or every bit of the representation when the list is empty.
TEST_F(PieceTablesTest, CommonMasksAreTheAndOfEachList) {
    // An AND over no masks keeps its starting value. Ascending masks never use the four positions
    // below ShiftOffset, so their starting value leaves those clear, while the descending one has
    // all 64 bits set.
    constexpr std::uint64_t AllShifted = ~std::uint64_t{0} << ShiftOffset;
    for (int k = 0; k < PieceCount; ++k)
        for (int c = 0; c < CellCount; ++c) {
            const auto s = static_cast<std::size_t>(c + ShiftOffset);
            const auto d = static_cast<std::size_t>(c);
            std::uint64_t up = AllShifted, down = ~std::uint64_t{0};
            for (const Placement& r : placements_of(table(k).ascending[s])) up &= r.mask.bits();
            for (const Placement& r : placements_of(table(k).descending[d])) down &= r.mask.bits();
            EXPECT_EQ(table(k).ascending_common[s].bits(), up) << k << ' ' << c;
            EXPECT_EQ(table(k).descending_common[d].bits(), down) << k << ' ' << c;
            // Half masks are checked against the compact lists themselves, with a start value of a
            // full half; this applies just to anchors that have such a list.
            if (s >= FirstHighIndex) {
                HalfSet half = FullHalf;
                for (const CompactPlacement& r : compacts_of(table(k).high[s])) half &= r.mask;
                EXPECT_EQ(table(k).high_common[s], half) << k << ' ' << c;
            }
            if (c <= LastLowCell) {
                HalfSet half = FullHalf;
                for (const CompactPlacement& r : compacts_of(table(k).low[d])) half &= r.mask;
                EXPECT_EQ(table(k).low_common[d], half) << k << ' ' << c;
            }
        }
}

// Recomputes each stored hint from the mask alone, by a different method from a cell-by-cell walk,
// so that an error in one is unlikely to be repeated in the other.
TEST_F(PieceTablesTest, EveryHintIsTheNextUncoveredPositionInTheSearchDirection) {
    for (int k = 0; k < PieceCount; ++k)
        for (int c = 0; c < CellCount; ++c) {
            const int s = c + ShiftOffset;
            for (const Placement& r :
                 placements_of(table(k).ascending[static_cast<std::size_t>(s)]))
                EXPECT_EQ(r.hint, expected_ascending_hint(r.mask.bits(), s))
                    << "piece " << k << " shifted index " << s << std::hex << " mask "
                    << r.mask.bits();
            for (const Placement& r :
                 placements_of(table(k).descending[static_cast<std::size_t>(c)]))
                EXPECT_EQ(r.hint, expected_descending_hint(r.mask.bits(), c))
                    << "piece " << k << " cell " << c << std::hex << " mask " << r.mask.bits();
        }
}

TEST_F(PieceTablesTest, FirstPlacementOfPieceZeroIsFiledUnderCellsZeroAndFourteen) {
    // Lowest cell 0 and highest cell 14, so the same placement is expected at ascending index 4
    // and at descending index 14.
    const CellSet first = cell_set_of({0, 1, 2, 12, 14});
    ASSERT_EQ(table(0).placements[0], first);

    const Placement& up = table(0).ascending[4][0];
    EXPECT_EQ(up.mask, to_shifted(first));
    EXPECT_EQ(up.hint, 7); // cell 3

    const Placement& down = table(0).descending[14][0];
    EXPECT_EQ(down.mask, first);
    // Cells 14 and 12 are covered and 13 is not, so the downward search resumes at 13.
    EXPECT_EQ(down.hint, 13);
}

TEST_F(PieceTablesTest, OnlyTheTopSymmetryPlacementRunsToTheEdge) {
    // Keeps enough about a find to identify it afterwards: the piece, the shifted anchor index and
    // the shifted mask.
    struct Found {
        int piece, index;
        CellSet mask;
    };
    std::vector<Found> ascending_edge;
    int descending_edge = 0;
    for (int k = 0; k < PieceCount; ++k)
        for (int c = 0; c < CellCount; ++c) {
            const int s = c + ShiftOffset;
            for (const Placement& r :
                 placements_of(table(k).ascending[static_cast<std::size_t>(s)]))
                if (r.hint == 64) ascending_edge.push_back({k, s, r.mask});
            for (const Placement& r :
                 placements_of(table(k).descending[static_cast<std::size_t>(c)]))
                if (r.hint == -1) ++descending_edge;
            if (c <= LastLowCell)
                for (const CompactPlacement& r :
                     compacts_of(table(k).low[static_cast<std::size_t>(c)]))
                    if (r.hint == -1) ++descending_edge;
        }
    // A hint of -1 needs an unbroken run from cell 0 up to the anchor. {0, 1, 2, 3, 4} is such a
    // set for the symmetry piece, but the member kept from its class is another one.
    EXPECT_EQ(descending_edge, 0);
    ASSERT_EQ(ascending_edge.size(), 1U);
    EXPECT_EQ(ascending_edge[0].piece, SymmetryPiece);
    // Cell 55 plus the offset of 4.
    EXPECT_EQ(ascending_edge[0].index, 59);
    EXPECT_EQ(ascending_edge[0].mask, to_shifted(cell_set_of({55, 56, 57, 58, 59})));

    // Index 59 lies in the upper half, so the same placement must also appear in the compact list
    // with its edge hint intact.
    const std::vector<CompactPlacement> compact = compacts_of(table(SymmetryPiece).high[59]);
    int compact_edge = 0;
    for (const CompactPlacement& r : compact)
        if (r.hint == 64) {
            ++compact_edge;
            EXPECT_EQ(r.mask, ascending_edge[0].mask.hi);
        }
    EXPECT_EQ(compact_edge, 1);
}

// No piece fits above cell 55 with its lowest cell there, nor below cell 5 with its highest.
TEST_F(PieceTablesTest, AnchorsNearTheEdgesHoldNothing) {
    for (int k = 0; k < PieceCount; ++k) {
        // Four cells remain from 56 up, all in the top layer. The one piece with four cubes is not
        // flat, so it cannot lie there, and the others need more cells.
        for (int c = 56; c <= 59; ++c) {
            const auto s = static_cast<std::size_t>(c + ShiftOffset);
            EXPECT_TRUE(table(k).ascending[s][0].mask.empty()) << k << ' ' << c;
            EXPECT_EQ(table(k).high[s][0].mask, 0U) << k << ' ' << c;
            EXPECT_EQ(table(k).ascending_common[s].bits(), ~std::uint64_t{0} << ShiftOffset)
                << k << ' ' << c;
            EXPECT_EQ(table(k).high_common[s], FullHalf) << k << ' ' << c;
        }
        // Five cells reach down from cell 4, enough for the symmetry piece laid as {0, 1, 2, 3,
        // 4}. That anchor is empty because another member of its class was kept. The lists must
        // still exist, as their first record is read here.
        for (int c = 0; c <= 4; ++c) {
            const auto d = static_cast<std::size_t>(c);
            EXPECT_TRUE(table(k).descending[d][0].mask.empty()) << k << ' ' << c;
            EXPECT_EQ(table(k).low[d][0].mask, 0U) << k << ' ' << c;
            EXPECT_EQ(table(k).descending_common[d], AllOnes) << k << ' ' << c;
            EXPECT_EQ(table(k).low_common[d], FullHalf) << k << ' ' << c;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The per-anchor list bound, hints and the symmetry flag, on synthetic placement lists

std::vector<CellSet> copies_of(CellSet p, std::size_t count) {
    // The builders are expected to file repeated sets as they come, so copies of one set are a
    // simple way to fill a single anchor to a chosen length.
    std::vector<CellSet> list(count, p);
    list.push_back(CellSet{});
    return list;
}

TEST(PieceTableAnchors, TwoHundredPlacementsUnderOneAnchorFit) {
    release_all();
    const CellSet p = cell_set_of({0, 1, 2, 12, 14});
    const std::vector<CellSet> list = copies_of(p, AnchorCapacity);
    static PieceTable t;
    // A static object keeps its contents between runs of the test, so it is reset before the
    // builders fill it.
    t = PieceTable{};
    build_ascending_tables(t, list.data(), false);
    build_descending_tables(t, list.data(), false);
    EXPECT_EQ(placements_of(t.ascending[4]).size(), AnchorCapacity);
    EXPECT_EQ(placements_of(t.descending[14]).size(), AnchorCapacity);
    // Cell 14 lies in the lower half, so the compact list has to hold the full number as well.
    EXPECT_EQ(compacts_of(t.low[14]).size(), AnchorCapacity);
    EXPECT_EQ(t.ascending_common[4], to_shifted(p));
    EXPECT_EQ(t.descending_common[14], p);
    release_all();
}

// Hand-worked hints of placements that run to either edge of the box, and of one that
// stops short; the built-in pieces never reach the descending edge value -1.
TEST(PieceTableAnchors, HintsOfPlacementsRunningToTheEdges) {
    release_all();
    const CellSet bottom_run = cell_set_of({0, 1, 2, 3, 4});
    const CellSet top_run = cell_set_of({55, 56, 57, 58, 59});
    const CellSet corner = cell_set_of({0, 1, 2, 12, 14});
    // The order matters: bottom_run and corner share lowest cell 0, so they become records 0 and 1
    // of the list at ascending index 4.
    const std::vector<CellSet> list = {bottom_run, top_run, corner, CellSet{}};
    static PieceTable t;
    t = PieceTable{};
    build_ascending_tables(t, list.data(), false);
    build_descending_tables(t, list.data(), false);

    ASSERT_EQ(placements_of(t.ascending[4]).size(), 2U);
    EXPECT_EQ(t.ascending[4][0].hint, 9); // cell 5
    EXPECT_EQ(t.ascending[4][1].hint, 7); // cell 3
    // {0, 1, 2, 3, 4} and {0, 1, 2, 12, 14} have just cells 0, 1 and 2 in common.
    EXPECT_EQ(t.ascending_common[4], to_shifted(cell_set_of({0, 1, 2})));
    ASSERT_EQ(placements_of(t.ascending[59]).size(), 1U);
    EXPECT_EQ(t.ascending[59][0].hint, 64);
    EXPECT_EQ(t.high[59][0].hint, 64);

    ASSERT_EQ(placements_of(t.descending[4]).size(), 1U);
    EXPECT_EQ(t.descending[4][0].hint, -1);
    EXPECT_EQ(t.low[4][0].hint, -1);
    EXPECT_EQ(t.low_common[4], bottom_run.lo);
    // The run covers 55 to 59, so the first open cell below anchor 59 is 54.
    EXPECT_EQ(t.descending[59][0].hint, 54);
    EXPECT_EQ(t.descending[14][0].hint, 13);
    release_all();
}

// With the symmetry flag a placement and its image under a half turn of the box are one
// class: exactly one of them is filed, and the same one in both directions.
TEST(PieceTableAnchors, SymmetryFlagFilesOneMemberOfEachClass) {
    release_all();
    const CellSet p = cell_set_of({0, 1, 2, 12, 14});
    // The image is {9, 10, 11, 21, 23}. It shares neither its lowest nor its highest cell with p,
    // so the two members are filed under different anchors.
    const CellSet image = CellSet::from_bits(half_turn_images(p.bits())[0]);
    const std::vector<CellSet> list = {p, image, CellSet{}};
    for (const bool symmetry : {false, true}) {
        static PieceTable t;
        // The static table is initialised once, so without this reset the pass with the flag set
        // would start from the entries of the pass before it.
        t = PieceTable{};
        build_ascending_tables(t, list.data(), symmetry);
        build_descending_tables(t, list.data(), symmetry);
        std::vector<std::uint64_t> up, down;
        for (int c = 0; c < CellCount; ++c) {
            // Shifting back by the offset puts these masks in the same form as the descending
            // ones.
            for (const Placement& r :
                 placements_of(t.ascending[static_cast<std::size_t>(c + ShiftOffset)]))
                up.push_back(r.mask.bits() >> ShiftOffset);
            for (const Placement& r : placements_of(t.descending[static_cast<std::size_t>(c)]))
                down.push_back(r.mask.bits());
        }
        // One list was collected by lowest cell and the other by highest, so the orders may
        // differ. Sorting leaves just the question of which placements were filed.
        std::sort(up.begin(), up.end());
        std::sort(down.begin(), down.end());
        EXPECT_EQ(up, down) << symmetry;
        EXPECT_EQ(up.size(), symmetry ? 1U : 2U);
    }
    release_all();
}

// One test parameter: a builder and the name that labels its test. Both builders share this
// signature, so a single test body serves the two directions.
struct Direction {
    const char* name;
    void (*build)(PieceTable&, const CellSet*, bool);
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would show
// the parameter as raw bytes.
void PrintTo(const Direction& c, std::ostream* os) {
    *os << c.name;
}

class PieceTableAnchorsDeathTest : public testing::TestWithParam<Direction> {};

TEST_P(PieceTableAnchorsDeathTest, StopsPastTwoHundredPlacementsUnderOneAnchor) {
    // In this style the child process runs the test binary afresh up to the death test instead of
    // continuing from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One more than the capacity, just past the length that the fitting test above accepts.
    const std::vector<CellSet> list = copies_of(cell_set_of({0, 1, 2, 12, 14}), AnchorCapacity + 1);
    // The statement runs in the child process, so the failed build leaves the parent's state
    // alone. Both the exit code 2 and the start of the message on standard error must match.
    EXPECT_EXIT(
        {
            static PieceTable t;
            GetParam().build(t, list.data(), false);
        },
        testing::ExitedWithCode(2), "cubepack: capacity exceeded: ");
}

// The last argument turns the parameter's name into the test suffix, so the names must be unique
// and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(BothDirections, PieceTableAnchorsDeathTest,
                         testing::Values(Direction{"Ascending", build_ascending_tables},
                                         Direction{"Descending", build_descending_tables}),
                         [](const testing::TestParamInfo<Direction>& p) { return p.param.name; });

} // namespace
} // namespace cubepack
