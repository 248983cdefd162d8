// The graph of piece sets: one node per subset of the twelve pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tables/piece_table.h"

namespace cubepack {

// One entry of a node: a piece still to place and the node of the set without it. A node
// is an array of entries in increasing piece index, ended by an entry with a null table.
// A null child means the set held only this piece: placing it completes the board.
// The entries of a board of another width point to that width's tables.
template <typename Board>
struct BasicPieceSetEntry {
    const BasicPieceTable<Board>* table = nullptr;
    const BasicPieceSetEntry* child = nullptr;
};

// A node is known by the address of its first entry; the null node is the empty set.
template <typename Board>
using BasicPieceSetNode = const BasicPieceSetEntry<Board>*;

using PieceSetEntry = BasicPieceSetEntry<CellSet>;
using PieceSetNode = const PieceSetEntry*;

inline constexpr std::uint32_t AllPiecesMask = (1U << PieceCount) - 1;
inline constexpr std::size_t NodeMemoCapacity = std::size_t{1} << PieceCount;

// Node memo table indexed by piece mask (bit k = piece k); the root is not entered.
inline std::array<PieceSetNode, NodeMemoCapacity> NodeMemo{};
inline PieceSetNode RootNode = nullptr;

// Contract: mask has exactly count bits among bits 0..11. Builds the node of that set and,
// depth first through NodeMemo, every node below it that does not exist yet.
PieceSetNode make_piece_set_node(std::uint32_t count, std::uint32_t mask);

} // namespace cubepack
