// The piece-set graph: one shared node per non-empty subset of the twelve pieces.
#include <gtest/gtest.h>

#include "test_support.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "tables/piece_set_graph.h"
#include "tables/registry.h"
#include "tables/table_build.h"

namespace cubepack {
namespace {

// The piece a node entry stands for, or -1 when its table is not one of the twelve.
int piece_of(const PieceTable* t) {
    for (int k = 0; k < PieceCount; ++k)
        if (t == &PieceTables[static_cast<std::size_t>(k)]) return k;
    return -1;
}

// The piece mask a node lists; entries must name real pieces in increasing order.
std::uint32_t mask_of(PieceSetNode node) {
    std::uint32_t mask = 0;
    int previous = -1;
    for (const PieceSetEntry* e = node; e->table != nullptr; ++e) {
        const int k = piece_of(e->table);
        EXPECT_GT(k, previous) << "entries must name pieces in increasing index";
        if (k <= previous) return 0;
        previous = k;
        mask |= 1U << k;
    }
    return mask;
}

std::size_t entry_count(PieceSetNode node) {
    std::size_t n = 0;
    while (node[n].table != nullptr) ++n;
    return n;
}

class PieceSetGraphTest : public test::BuiltTablesTest {};

TEST_F(PieceSetGraphTest, RootListsTheTwelvePiecesInOrder) {
    ASSERT_NE(built_root, nullptr);
    EXPECT_EQ(RootNode, built_root);
    for (int k = 0; k < PieceCount; ++k) {
        const PieceSetEntry& e = built_root[k];
        EXPECT_EQ(e.table, &PieceTables[static_cast<std::size_t>(k)]) << k;
        ASSERT_NE(e.child, nullptr) << k;
        EXPECT_EQ(mask_of(e.child), AllPiecesMask & ~(1U << k)) << k;
    }
    EXPECT_EQ(built_root[PieceCount].table, nullptr);
    EXPECT_EQ(built_root[PieceCount].child, nullptr);
}

// Walks the whole graph from the root. Every node lists its set in increasing piece index,
// each entry leads to the set without that piece, and a set reached by any route is always
// the same node.
TEST_F(PieceSetGraphTest, EveryNonEmptySubsetHasExactlyOneSharedNode) {
    std::map<std::uint32_t, PieceSetNode> node_of_mask;
    std::set<PieceSetNode> seen{built_root};
    std::vector<PieceSetNode> pending{built_root};
    while (!pending.empty()) {
        const PieceSetNode node = pending.back();
        pending.pop_back();
        const std::uint32_t mask = mask_of(node);
        ASSERT_NE(mask, 0U);
        EXPECT_TRUE(node_of_mask.emplace(mask, node).second)
            << "two nodes for the piece mask " << mask;
        EXPECT_EQ(entry_count(node), static_cast<std::size_t>(std::popcount(mask)));
        for (const PieceSetEntry* e = node; e->table != nullptr; ++e) {
            const std::uint32_t sub = mask & ~(1U << piece_of(e->table));
            if (sub == 0) {
                EXPECT_EQ(e->child, nullptr) << "a one-piece set leads to the empty set";
                continue;
            }
            ASSERT_NE(e->child, nullptr) << mask;
            if (seen.insert(e->child).second) pending.push_back(e->child);
        }
        EXPECT_EQ(node[entry_count(node)].child, nullptr) << "terminator of " << mask;
    }
    EXPECT_EQ(seen.size(), 4095U);
    EXPECT_EQ(node_of_mask.size(), 4095U);
    for (const auto& [mask, node] : node_of_mask)
        for (const PieceSetEntry* e = node; e->table != nullptr; ++e) {
            if (e->child == nullptr) continue;
            EXPECT_EQ(e->child, node_of_mask[mask & ~(1U << piece_of(e->table))]) << mask;
        }
}

TEST_F(PieceSetGraphTest, OnePieceNodesHoldOneEntryWithoutChild) {
    for (int k = 0; k < PieceCount; ++k) {
        const PieceSetNode node = NodeMemo[std::size_t{1} << k];
        ASSERT_NE(node, nullptr) << k;
        EXPECT_EQ(node[0].table, &PieceTables[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(node[0].child, nullptr) << k;
        EXPECT_EQ(node[1].table, nullptr) << k;
        EXPECT_EQ(node[1].child, nullptr) << k;
    }
}

TEST_F(PieceSetGraphTest, MemoHoldsEveryProperNonEmptySubset) {
    EXPECT_EQ(NodeMemo[0], nullptr);
    EXPECT_EQ(NodeMemo[AllPiecesMask], nullptr) << "the root is not entered";
    for (std::uint32_t mask = 1; mask < AllPiecesMask; ++mask) {
        ASSERT_NE(NodeMemo[mask], nullptr) << mask;
        EXPECT_EQ(mask_of(NodeMemo[mask]), mask);
    }
}

// A graph built on its own over three pieces: seven nodes, shared through the memo table.
TEST(PieceSetGraphSmall, ThreePieceGraphSharesItsSubsets) {
    release_all();
    NodeMemo.fill(nullptr);
    constexpr std::uint32_t Mask = 0b1000'0010'0100; // pieces 2, 5 and 11
    const PieceSetNode root = make_piece_set_node(3, Mask);
    EXPECT_EQ(registry_count(), 7U);
    EXPECT_EQ(registry_entry(0), root) << "a node is recorded before the nodes below it";
    EXPECT_EQ(mask_of(root), Mask);
    EXPECT_EQ(NodeMemo[Mask], nullptr);
    std::size_t entered = 0;
    for (const PieceSetNode node : NodeMemo) entered += node != nullptr ? 1 : 0;
    EXPECT_EQ(entered, 6U);
    // The root's entry for piece 2 leads to {5, 11}; the one-piece node of piece 11 is
    // reached both from {5, 11} (dropping 5) and from {2, 11} (dropping 2).
    EXPECT_EQ(root[0].child, NodeMemo[0b1000'0010'0000]);
    EXPECT_EQ(root[0].child[0].child, NodeMemo[0b1000'0000'0000]);
    EXPECT_EQ(root[1].child[0].child, root[0].child[0].child);
    release_all();
    NodeMemo.fill(nullptr);
}

} // namespace
} // namespace cubepack
