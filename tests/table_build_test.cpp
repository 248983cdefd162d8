// The table build as a whole: its silence, the blocks it records, their release, a rebuild
// and two builds at once.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "board/bit_tables.h"
#include "pieces/placements.h"
#include "tables/piece_set_graph.h"
#include "tables/piece_table.h"
#include "tables/puzzle_tables.h"
#include "tables/registry.h"
#include "tables/table_build.h"

#include "test_support.h"

namespace cubepack {
namespace {

using test::freed_or_unknown;

std::vector<const void*> registry_blocks() {
    std::vector<const void*> blocks;
    for (std::size_t i = 0; i < registry_count(); ++i) blocks.push_back(registry_entry(i));
    return blocks;
}

// The blocks the tables point to, in the order the build is meant to allocate them: per
// piece its ascending lists (each compact list right after its full list), its descending
// lists likewise and its placement copy; then the hole-pattern lists, ascending side first;
// then the piece-set nodes, each before the nodes first reached below it.
void add_nodes_in_build_order(std::uint32_t mask, PieceSetNode node, std::vector<bool>& reached,
                              std::vector<const void*>& out) {
    out.push_back(node);
    if (std::popcount(mask) == 1) return;
    for (int k = 0; k < PieceCount; ++k) {
        const std::uint32_t sub = mask & ~(1U << k);
        if (sub == mask || reached[sub]) continue;
        reached[sub] = true;
        add_nodes_in_build_order(sub, NodeMemo[sub], reached, out);
    }
}

std::vector<const void*> expected_blocks_in_build_order() {
    std::vector<const void*> out;
    for (const PieceTable& t : PieceTables) {
        for (std::size_t s = ShiftOffset; s < BitPositions; ++s) {
            out.push_back(t.ascending[s]);
            if (s >= FirstHighIndex) out.push_back(t.high[s]);
        }
        for (std::size_t c = 0; c < CellCount; ++c) {
            out.push_back(t.descending[c]);
            if (c <= LastLowCell) out.push_back(t.low[c]);
        }
        out.push_back(t.placements);
    }
    for (const bool ascending : {true, false})
        for (const PieceTable& t : PieceTables)
            for (std::size_t c = 0; c < CellCount; ++c)
                for (const Placement* r = ascending ? t.ascending[c + ShiftOffset]
                                                    : t.descending[c];
                     !r->mask.empty(); ++r)
                    out.push_back(r->holes);
    std::vector<bool> reached(NodeMemoCapacity, false);
    add_nodes_in_build_order(AllPiecesMask, RootNode, reached, out);
    return out;
}

// Everything the tables hold by value, as one flat sequence that two builds can compare.
std::vector<std::uint64_t> table_contents(std::span<const PieceTable> tables = PieceTables) {
    std::vector<std::uint64_t> out;
    const auto add_list = [&out](const Placement* list) {
        for (const Placement* r = list; !r->mask.empty(); ++r) {
            out.push_back(r->mask.bits());
            out.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(r->hint)));
            for (const HolePattern* h = r->holes; !h->mask.empty(); ++h) {
                out.push_back(h->mask.bits());
                out.push_back(h->expected.bits());
            }
        }
        out.push_back(0);
    };
    for (const PieceTable& t : tables) {
        out.push_back(t.placement_count);
        for (const CellSet* p = t.placements; p != nullptr && !p->empty(); ++p)
            out.push_back(p->bits());
        for (std::size_t i = 0; i < BitPositions; ++i) {
            out.push_back(t.ascending_common[i].bits());
            out.push_back(t.descending_common[i].bits());
            out.push_back(std::uint64_t{t.high_common[i]} << 32 | t.low_common[i]);
            if (t.ascending[i] != nullptr) add_list(t.ascending[i]);
            if (t.descending[i] != nullptr) add_list(t.descending[i]);
            for (const CompactPlacement* list : {t.high[i], t.low[i]}) {
                if (list == nullptr) continue;
                for (const CompactPlacement* r = list; r->mask != 0; ++r)
                    out.push_back(std::uint64_t{r->mask} << 32 |
                                  static_cast<std::uint32_t>(r->hint));
                out.push_back(0);
            }
        }
    }
    return out;
}

// What the build had done when it reported the tables complete.
int CompleteReports = 0;
std::size_t BlocksWhenComplete = 0;

// The build writes nothing; it reports the tables complete once, when the piece tables and
// their hole patterns are all there and no node of the graph is yet.
TEST(TableBuild, WritesNothingAndReportsTheTablesCompleteBeforeTheGraph) {
    release_all();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    build_tables([] {
        ++CompleteReports;
        BlocksWhenComplete = registry_count();
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CompleteReports, 1);
    EXPECT_EQ(BlocksWhenComplete, 2220U + 5508U);
    EXPECT_EQ(registry_count(), 2220U + 5508U + 4095U);
    release_all();
}

class TableBuildTest : public test::BuiltTablesTest {};

TEST_F(TableBuildTest, RecordsEveryTableBlockOnceInBuildOrder) {
    const std::vector<const void*> blocks = registry_blocks();
    EXPECT_EQ(blocks.size(), 11823U);
    EXPECT_EQ(std::set<const void*>(blocks.begin(), blocks.end()).size(), blocks.size())
        << "every recorded block must be distinct";
    const std::vector<const void*> expected = expected_blocks_in_build_order();
    ASSERT_EQ(expected.size(), 2220U + 5508U + 4095U);
    EXPECT_EQ(blocks, expected);
}

TEST(TableBuildRelease, FreesEveryBlockAndARebuildGivesTheSameTables) {
    release_all();
    build_tables();
    const std::vector<std::uint64_t> first = table_contents();
    const std::vector<const void*> blocks = registry_blocks();
    ASSERT_EQ(blocks.size(), 11823U);

    release_all();
    EXPECT_EQ(registry_count(), 0U);
    std::size_t still_live = 0;
    for (const void* block : blocks) still_live += freed_or_unknown(block) ? 0 : 1;
    EXPECT_EQ(still_live, 0U);

    const PieceSetNode root = build_tables();
    EXPECT_EQ(root, RootNode);
    EXPECT_EQ(registry_count(), 11823U);
    EXPECT_EQ(table_contents(), first) << "a rebuild after release must give the same tables";
    release_all();
}

// The built-in puzzle as a layout: its box, its twelve pieces once each and its symmetry
// piece, so that a puzzle build files placements and hole patterns as the built-in one does.
PuzzleLayout built_in_layout() {
    PuzzleLayout layout;
    layout.box_x = BoxX;
    layout.box_y = BoxY;
    layout.box_z = BoxZ;
    layout.target = BoardMask(FullBox.bits());
    const auto buffer = std::make_unique<PlacementBuffer>();
    for (int k = 0; k < PieceCount; ++k) {
        OrientationList orientations = orientation_list_of(k);
        generate_orientations(orientations);
        generate_placements(orientations, *buffer);
        PieceTypePlacements type;
        for (const CellSet* p = buffer->data(); !p->empty(); ++p)
            type.placements.push_back(BoardMask(p->bits()));
        layout.types.push_back(std::move(type));
    }
    layout.symmetry_type = SymmetryPiece;
    CellImage identity{};
    for (std::size_t c = 0; c < identity.size(); ++c) identity[c] = static_cast<std::uint16_t>(c);
    layout.rotations.push_back(identity);
    for (CellSet (*turn)(CellSet) : {half_turn_about_z, half_turn_about_y, half_turn_about_x}) {
        CellImage image = identity;
        for (std::size_t c = 0; c < CellCount; ++c)
            image[c] = static_cast<std::uint16_t>(lowest_cell(turn(SingleBit64[c])));
        layout.rotations.push_back(image);
    }
    return layout;
}

// A puzzle's tables by value: the filed lists, then the nodes depth first, each new one with
// the types of its entries and a node met before as its number in that order.
std::vector<std::uint64_t> puzzle_contents(const PuzzleTables<CellSet>& tables) {
    enum Tag : std::uint64_t { Null = 1ULL << 32, NewNode = 2ULL << 32, SeenNode = 3ULL << 32 };
    std::vector<std::uint64_t> out = table_contents(tables.tables());
    std::map<PieceSetNode, std::uint64_t> seen;
    const auto walk = [&](const auto& self, PieceSetNode node) -> void {
        if (node == nullptr) return out.push_back(Null);
        if (const auto it = seen.find(node); it != seen.end())
            return out.push_back(SeenNode | it->second);
        seen.emplace(node, seen.size());
        out.push_back(NewNode | seen.size());
        for (PieceSetNode e = node; e->table != nullptr; ++e) {
            out.push_back(static_cast<std::uint64_t>(e->table - tables.tables().data()));
            self(self, e->child);
        }
    };
    walk(walk, tables.root());
    return out;
}

// The builds keep their scratch to themselves: two at once give what one alone gives. A
// shared scratch shows only when both threads are in the same step, hence a few rounds.
TEST(TableBuildConcurrency, TwoPuzzleBuildsAtOnceMatchOneAlone) {
    const PuzzleLayout layout = built_in_layout();
    const std::vector<std::uint64_t> alone = puzzle_contents(PuzzleTables<CellSet>(layout));
    ASSERT_GT(alone.size(), 10000U);

    for (int round = 0; round < 10; ++round) {
        std::array<std::vector<std::uint64_t>, 2> together;
        std::latch start(2);
        const auto build = [&](std::size_t i) {
            start.arrive_and_wait();
            together[i] = puzzle_contents(PuzzleTables<CellSet>(layout));
        };
        std::thread other(build, 0);
        build(1);
        other.join();
        ASSERT_EQ(together[0], alone) << "round " << round;
        ASSERT_EQ(together[1], alone) << "round " << round;
    }
}

} // namespace
} // namespace cubepack
