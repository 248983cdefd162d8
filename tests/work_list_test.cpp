// The pivot piece, the start node, the order and direction of the work items and the queue.
#include <gtest/gtest.h>

#include "test_support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/cell_set.h"
#include "search/solution_counter.h"
#include "search/work_list.h"
#include "tables/piece_set_graph.h"
#include "tables/piece_table.h"
#include "tables/table_build.h"

namespace cubepack {
namespace {

// Follows the work list from the choice of the pivot piece, through the ordering and search
// direction of its placements, to the queue that hands them out and the single-thread phase that
// counts them. The environment builds the shared tables before the first test, and the pivot,
// start node and prepared queue tests read them. The comparison is checked against an independent
// sequence order first, and the sorted list is then checked with both. Preparing the queue
// reorders the pivot's placements inside those shared tables, so no test here may rely on their
// original order. Handmade queues must end with an empty set, which is the terminator.
class TablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { build_tables(); }
};
// Registered during static initialisation, so the tables exist before any test body runs.
// GoogleTest takes ownership of the environment and deletes it; the pointer exists only to make
// the call happen.
[[maybe_unused]] ::testing::Environment* const tables_environment =
    ::testing::AddGlobalTestEnvironment(new TablesEnvironment);

constexpr int Pivot = 10;

using test::cells_of;
using test::cells_text;

// The order the work list must follow, computed another way: the cell numbers in increasing
// order, compared as sequences, a prefix first.
int lexicographic_order(CellSet a, CellSet b) {
    // lexicographical_compare is a strict "less", so it takes both directions to tell equal from
    // greater. For {3, 5} and {3, 5, 8} the first call is already true and gives -1; equal sets
    // fail both and give 0.
    const std::vector<int> ca = cells_of(a), cb = cells_of(b);
    if (std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end())) return -1;
    if (std::lexicographical_compare(cb.begin(), cb.end(), ca.begin(), ca.end())) return +1;
    return 0;
}

// Copies the entries up to, but without, the empty terminator. The copy stays unchanged when the
// list is later sorted in place; a list with no terminator would be read past its end.
std::vector<CellSet> entries_of(const CellSet* list) {
    std::vector<CellSet> v;
    for (const CellSet* p = list; !p->empty(); ++p) v.push_back(*p);
    return v;
}

// ---------------------------------------------------------------------------------------
// Pivot piece and start node

TEST(PivotPiece, BuiltTablesChoosePiece10WithItsFortyPlacements) {
    EXPECT_EQ(select_pivot_piece(), Pivot);
    EXPECT_EQ(select_pivot_piece(PieceTables), Pivot);
    EXPECT_EQ(PieceTables[Pivot].placement_count, 40U);
}

TEST(PivotPiece, FewestPlacementsWinAndTiesGoToTheLowestIndex) {
    using Counts = std::array<std::uint32_t, PieceCount>;
    struct Case {
        Counts counts;
        int expected;
    };
    constexpr std::uint32_t Max = 0xFFFFFFFFU;
    const Case cases[] = {
        {{252, 160, 224, 224, 576, 160, 126, 160, 288, 320, 40, 224}, 10}, // the built-in counts
        {{252, 160, 224, 224, 576, 160, 126, 160, 288, 320, 126, 224}, 6},
        {{252, 160, 224, 224, 576, 160, 160, 160, 288, 320, 160, 224}, 1},
        {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 0},
        {{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 11},
        {{9, 9, 9, 9, 3, 9, 9, 9, 9, 3, 9, 9}, 4},
        {{2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2}, 0},
        {{Max, Max, Max, Max, Max, Max, Max, Max - 1, Max, Max, Max, Max}, 7},
        {{1, Max, Max, Max, Max, Max, Max, Max, Max, Max, Max, 0}, 11},
    };
    auto tables = std::make_unique<std::array<PieceTable, PieceCount>>();
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < PieceCount; ++k) (*tables)[k].placement_count = c.counts[k];
        EXPECT_EQ(select_pivot_piece(*tables), c.expected) << "expected piece " << c.expected;
        // The rule a puzzle's job takes, with every piece eligible.
        const auto count = [&c](int k) { return c.counts[static_cast<std::size_t>(k)]; };
        EXPECT_EQ(fewest_placements(PieceCount, [](int) { return true; }, count), c.expected);
    }
}

// A puzzle's pivot is one of the types that may be one (of one copy): the fewest placements
// among them, ties to the lowest, and none when no type may.
TEST(PivotPiece, OnlyEligiblePiecesCount) {
    const std::vector<int> counts{3, 9, 5, 5, 1};
    const auto count = [&counts](int k) { return counts[static_cast<std::size_t>(k)]; };
    const int n = static_cast<int>(counts.size());
    EXPECT_EQ(fewest_placements(n, [](int k) { return k != 4; }, count), 0);
    EXPECT_EQ(fewest_placements(n, [](int k) { return k > 1 && k < 4; }, count), 2);
    EXPECT_EQ(fewest_placements(n, [](int k) { return k == 1; }, count), 1);
    EXPECT_EQ(fewest_placements(n, [](int) { return false; }, count), -1);
    EXPECT_EQ(fewest_placements(0, [](int) { return true; }, count), -1);
}

TEST(StartNode, IsTheNodeOfTheOtherElevenPieces) {
    // The memo is indexed by the mask of pieces still to place, so pivot 10 expects the node whose
    // mask has every piece's bit set except bit 10.
    for (int pivot = 0; pivot < PieceCount; ++pivot)
        EXPECT_EQ(find_start_node(RootNode, pivot), NodeMemo[AllPiecesMask & ~(1U << pivot)])
            << pivot;
}

// ---------------------------------------------------------------------------------------
// compare_cell_sets

TEST(CompareCellSets, OrdersByCellsReadFromTheLowestUp) {
    struct Case {
        CellSet a, b;
        int expected;
    };
    // Comparing the bits as numbers would fail the first row: {0, 10} is 1025 and {1, 2} is 6, yet
    // {0, 10} comes first because cell 0 is below cell 1.
    const Case cases[] = {
        {cell_set_of({0, 10}), cell_set_of({1, 2}), -1},
        {cell_set_of({3, 5, 8}), cell_set_of({3, 5, 9}), -1},
        {cell_set_of({3, 5, 8}), cell_set_of({3, 5, 8}), 0},
        {cell_set_of({3, 5}), cell_set_of({3, 5, 8}), -1}, // a prefix sorts first
        {CellSet{}, cell_set_of({0}), -1},
        {CellSet{}, CellSet{}, 0},
        {cell_set_of({31, 59}), cell_set_of({32}), -1}, // across the two halves
        {cell_set_of({1, 3, 4, 5, 7}), cell_set_of({1, 3, 4, 5, 59}), -1},
        {cell_set_of({52, 54, 55, 56, 58}), cell_set_of({52, 54, 55, 56, 59}), -1},
        {FullBox, cell_set_of({0, 1, 2, 4}), -1}, // 3 comes before 4
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_cell_sets(c.a, c.b), c.expected)
            << cells_text(c.a) << " vs " << cells_text(c.b);
        EXPECT_EQ(compare_cell_sets(c.b, c.a), -c.expected)
            << cells_text(c.b) << " vs " << cells_text(c.a);
    }
}

// Random pairs, many of them sharing a run of low cells or being prefixes of each other, so
// that the comparison has to walk deep into both sets.
TEST(CompareCellSets, AgreesWithSequenceComparisonAndIsAntisymmetric) {
    std::mt19937_64 random(97531);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t a =
            random() & (i % 2 == 0 ? random() : ~std::uint64_t{0}) & FullBoxBits;
        std::uint64_t b = a;
        const int split = static_cast<int>(random() % CellCount);
        const std::uint64_t above = ~((std::uint64_t{1} << split) - 1) & FullBoxBits;
        switch (i % 4) {
        case 0:
            b = random() & FullBoxBits;
            break; // unrelated
        case 1:
            b = (a & ~above) | (random() & above);
            break; // same cells below split
        case 2:
            b = a & ~above;
            break; // a prefix of a
        case 3:
            b = a ^ (std::uint64_t{1} << split);
            break; // one cell different
        }
        const CellSet sa = CellSet::from_bits(a), sb = CellSet::from_bits(b);
        const int ab = compare_cell_sets(sa, sb);
        ASSERT_EQ(ab, lexicographic_order(sa, sb)) << cells_text(sa) << " vs " << cells_text(sb);
        ASSERT_EQ(compare_cell_sets(sb, sa), -ab) << cells_text(sa) << " vs " << cells_text(sb);
        // A puzzle's order is the same on every width: moving both sets up by the same
        // cells, past a word's end too, keeps it.
        ASSERT_EQ(compare_cells(sa, sb), ab) << cells_text(sa) << " vs " << cells_text(sb);
        for (const int up : {0, 37, 68}) {
            const Board2 wa = Board2(a) << up, wb = Board2(b) << up;
            ASSERT_EQ(compare_cells(wa, wb), ab) << up << ": " << cells_text(sa) << " vs "
                                                 << cells_text(sb);
        }
    }
}

// ---------------------------------------------------------------------------------------
// direction_of

TEST(DirectionOf, MidpointAbove37RunsDescending) {
    struct Case {
        CellSet item;
        Direction expected;
    };
    const Case cases[] = {
        {cell_set_of({20, 30, 55}), Direction::Ascending},  // mid 37
        {cell_set_of({21, 30, 55}), Direction::Descending}, // mid 38
        {cell_set_of({36, 37, 38, 39, 40}), Direction::Descending},
        {cell_set_of({37, 38}), Direction::Ascending}, // 75 / 2 rounds down to 37
        {cell_set_of({38}), Direction::Descending},
        {cell_set_of({0, 59}), Direction::Ascending},
        {cell_set_of({1, 3, 4, 5, 7}), Direction::Ascending},
        {cell_set_of({52, 54, 55, 56, 58}), Direction::Descending},
    };
    for (const Case& c : cases) EXPECT_EQ(direction_of(c.item), c.expected) << cells_text(c.item);
    // Other boxes scale the threshold; the built-in box keeps its own.
    EXPECT_EQ(direction_threshold(CellCount), DirectionThreshold);
}

// ---------------------------------------------------------------------------------------
// The work queue

TEST(WorkQueue, PreparedListIsPiece10SortedInPlace) {
    // Must be copied before the queue is prepared, since the sort overwrites this same array.
    std::vector<CellSet> before = entries_of(PieceTables[Pivot].placements);
    const WorkQueue queue = prepare_work_queue(Pivot);
    EXPECT_EQ(queue.list, PieceTables[Pivot].placements);
    EXPECT_EQ(queue.cursor, 0U);

    std::vector<CellSet> after = entries_of(queue.list);
    ASSERT_EQ(after.size(), 40U);
    // The terminator must stay out of the sort: an empty set orders before every other, so it
    // would move to the front and end the list at once.
    EXPECT_TRUE(queue.list[40].empty());
    EXPECT_EQ(after.front(), cell_set_of({1, 3, 4, 5, 7})) << cells_text(after.front());
    EXPECT_EQ(after.back(), cell_set_of({52, 54, 55, 56, 58})) << cells_text(after.back());
    int ascending = 0, descending = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i + 1 < after.size()) {
            // Strictly less, so a duplicated placement fails too.
            EXPECT_LT(compare_cell_sets(after[i], after[i + 1]), 0) << i;
            EXPECT_LT(lexicographic_order(after[i], after[i + 1]), 0) << i;
        }
        (direction_of(after[i]) == Direction::Ascending ? ascending : descending) += 1;
    }
    EXPECT_EQ(ascending, 27);
    EXPECT_EQ(descending, 13);

    // The same placements, only reordered.
    const auto by_bits = [](CellSet x, CellSet y) { return x.bits() < y.bits(); };
    // Both copies are put in one neutral order, so they are equal only if no placement was lost,
    // added or changed.
    std::sort(before.begin(), before.end(), by_bits);
    std::sort(after.begin(), after.end(), by_bits);
    EXPECT_EQ(before, after);
}

TEST(WorkQueue, TakeNextItemHandsOutInOrderThenRestsOnTheTerminator) {
    const CellSet list[] = {cell_set_of({0, 1}), cell_set_of({5}), cell_set_of({59}), CellSet{}};
    WorkQueue queue{list, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(take_next_item(queue), list[i]);
        EXPECT_EQ(queue.cursor, i + 1);
    }
    // Asking again after the end must not move the cursor, or the next call would read beyond the
    // terminator.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(take_next_item(queue).empty());
        EXPECT_EQ(queue.cursor, 3U);
    }
}

TEST(WorkQueue, EmptyListGivesNoWorkAndTotalZero) {
    const CellSet list[] = {CellSet{}};
    WorkQueue queue{list, 0};
    // A leftover count from an earlier run, which must not show up in the total.
    MainCounter.value = 12345;
    EXPECT_EQ(run_single_thread_phase(queue, find_start_node(RootNode, Pivot)), 0U);
    EXPECT_EQ(queue.cursor, 0U);
}

// An item that is already a whole packing, with no piece left to place, is one solution:
// the phase runs every item of the queue and starts its total from zero on every call.
TEST(WorkQueue, SingleThreadPhaseCountsEachFinishedItemOnce) {
    const CellSet list[] = {FullBox, FullBox, FullBox, CellSet{}};
    // A total carried over from the first run would make the second give 6. The queue is made anew
    // each time because a finished one stays on its terminator.
    for (int run = 0; run < 2; ++run) {
        WorkQueue queue{list, 0};
        EXPECT_EQ(run_single_thread_phase(queue, nullptr), 3U);
        EXPECT_EQ(queue.cursor, 3U);
    }
}

} // namespace
} // namespace cubepack
