// The pieces left as counts, the search's other form of them where the graph would be too large.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "tables/piece_set_graph.h"

namespace cubepack {

// The graph has a node for each count of each type left, the product of (copies + 1) over
// the types: it is fast (a child is one load) but grows with the types. Past this many nodes
// the search counts the copies left instead, in one word of types and a count for each.
inline constexpr std::uint64_t MaxGraphNodes = std::uint64_t{1} << 18;
inline constexpr int MaxCountedTypes = 64;

// The copies of each type left, owned by the one thread that searches with them.
template <typename Board>
struct PieceCounts {
    const BasicPieceTable<Board>* tables = nullptr; // by type
    std::array<std::uint16_t, MaxCountedTypes> copies{};
};

// A node of the counting form: the types with a copy left (bit t: type t), and the counts
// that the search takes a copy from on the way down and gives back on the way up.
template <typename Board>
struct CountedNode {
    std::uint64_t types = 0;
    PieceCounts<Board>* counts = nullptr;
};

// What the search asks of a node, in either form: whether any piece is left, and each piece
// left with the node of the pieces left once a copy of it is down, in type order.
template <typename Board>
[[gnu::always_inline]] inline bool no_piece_left(BasicPieceSetNode<Board> node) {
    return node == nullptr;
}
template <typename Board>
[[gnu::always_inline]] inline bool no_piece_left(CountedNode<Board> node) {
    return node.types == 0;
}

// The pieces left are walked with a cursor, in type order:
//   for (auto e = first_piece(node); has_piece(e); e = next_piece(e))
//       ... table_of(e), child_of(e) ...
// A graph cursor is the entry itself. A counting cursor holds the types not yet walked and
// has taken one copy of the first of them while it stands on it, given back when it moves on.
template <typename Board>
[[gnu::always_inline]] inline BasicPieceSetNode<Board> first_piece(BasicPieceSetNode<Board> node) {
    return node;
}
template <typename Board>
[[gnu::always_inline]] inline bool has_piece(BasicPieceSetNode<Board> e) {
    return e->table != nullptr;
}
template <typename Board>
[[gnu::always_inline]] inline BasicPieceSetNode<Board> next_piece(BasicPieceSetNode<Board> e) {
    return e + 1;
}
template <typename Board>
[[gnu::always_inline]] inline const BasicPieceTable<Board>& table_of(BasicPieceSetNode<Board> e) {
    return *e->table;
}
template <typename Board>
[[gnu::always_inline]] inline BasicPieceSetNode<Board> child_of(BasicPieceSetNode<Board> e) {
    return e->child;
}

template <typename Board>
struct CountedCursor {
    std::uint64_t left = 0; // the types not yet walked, the current one first
    CountedNode<Board> node;

    [[nodiscard]] std::size_t type() const { return static_cast<std::size_t>(std::countr_zero(left)); }
};
template <typename Board>
[[gnu::always_inline]] inline CountedCursor<Board> first_piece(CountedNode<Board> node) {
    if (node.types != 0) --node.counts->copies[static_cast<std::size_t>(std::countr_zero(node.types))];
    return {node.types, node};
}
template <typename Board>
[[gnu::always_inline]] inline bool has_piece(const CountedCursor<Board>& e) {
    return e.left != 0;
}
template <typename Board>
[[gnu::always_inline]] inline CountedCursor<Board> next_piece(CountedCursor<Board> e) {
    ++e.node.counts->copies[e.type()];
    e.left &= e.left - 1;
    if (e.left != 0) --e.node.counts->copies[e.type()];
    return e;
}
template <typename Board>
[[gnu::always_inline]] inline const BasicPieceTable<Board>& table_of(const CountedCursor<Board>& e) {
    return e.node.counts->tables[e.type()];
}
template <typename Board>
[[gnu::always_inline]] inline CountedNode<Board> child_of(const CountedCursor<Board>& e) {
    const bool last = e.node.counts->copies[e.type()] == 0;
    return {last ? e.node.types & ~(std::uint64_t{1} << e.type()) : e.node.types, e.node.counts};
}

// Where a counting search starts: every type's copies, and the types that have some. A part
// of the work starts from its job's and takes away the pieces its steps put down, so that
// each search has counts of its own.
template <typename Board>
struct CountedStart {
    PieceCounts<Board> counts;
    std::uint64_t types = 0;

    // The start without one copy of type t.
    [[nodiscard]] CountedStart without(std::size_t t) const {
        CountedStart s = *this;
        if (--s.counts.copies[t] == 0) s.types &= ~(std::uint64_t{1} << t);
        return s;
    }
};

// The graph's child node is read first thing in the next call; start loading it early.
template <typename Board>
[[gnu::always_inline]] inline void prefetch_node(BasicPieceSetNode<Board> node) {
    __builtin_prefetch(node);
}
template <typename Board>
[[gnu::always_inline]] inline void prefetch_node(CountedNode<Board>) {}

// The board type of a node type.
template <typename Node>
struct BoardOfNode;
template <typename Board>
struct BoardOfNode<BasicPieceSetNode<Board>> {
    using type = Board;
};
template <typename Board>
struct BoardOfNode<CountedNode<Board>> {
    using type = Board;
};
template <typename Board>
struct BoardOfNode<const CountedStart<Board>*> {
    using type = Board;
};
template <typename Node>
using BoardOf = typename BoardOfNode<Node>::type;

} // namespace cubepack
