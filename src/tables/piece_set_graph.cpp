// Depth-first construction of the piece-set graph with a memo table.
#include "tables/piece_set_graph.h"

#include "errors/fatal_error.h"
#include "tables/registry.h"

namespace cubepack {

// Links each set to the sets one piece smaller: mask 0b111 gets children 0b110, 0b101 and 0b011,
// and the first two share node 0b100 through the memo.
PieceSetNode make_piece_set_node(std::uint32_t count, std::uint32_t mask) {
    check_capacity(mask, NodeMemoCapacity, "the node memo table");
    PieceSetEntry* node = registry_alloc_array<PieceSetEntry>(count + 1);
    std::size_t i = 0;
    for (std::uint32_t k = 0; k < PieceCount; ++k) {
        if ((mask >> k & 1U) == 0) continue;
        PieceSetEntry& entry = node[i++];
        entry.table = &PieceTables[k];
        // The child stays null: recursing with an empty mask would return a non-null node, which
        // no_piece_left would not take as finished.
        if (count == 1) continue;
        const std::uint32_t sub = mask & ~(1U << k);
        if (NodeMemo[sub] == nullptr) NodeMemo[sub] = make_piece_set_node(count - 1, sub);
        entry.child = NodeMemo[sub];
    }
    return node;
}

} // namespace cubepack
