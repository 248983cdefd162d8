// The completions of late-stage boards, remembered by a search that only counts.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "board/cell_set.h"
#include "tables/piece_counts.h"
#include "tables/piece_set_graph.h"

namespace cubepack {

// The ways to complete a board with the pieces left depend on its empty cells and those
// pieces alone, not on the path that led there nor on the order its targets are taken in.
// In the late stage the other words are full, so (the pieces left, the one word) is the
// whole state, and a search that only counts may take a state's count from an earlier
// visit. The table is fixed in size, each slot holding one state (direct-mapped) and the
// last one stored there winning; a key is compared in full, so a count read is exact.
// It pays most where small pieces reach the same late boards by many paths (trominoes and
// single cubes in 3 x 3 x 8: 14.4 M search nodes without, 2.67 M of them dead ends in the
// top layers; the dominoes in 3 x 22, the trominoes in 2 x 66) and least where the pieces
// are larger and distinct (the Soma cubes, the pentominoes in 6 x 10).
//
// A state's pieces are one 64-bit word: a graph node's address (a node stands for one set of
// pieces left, and the memo is cleared for each job, whose graph it is), or a counting
// node's copies packed by the job's layout, each type in the bits its start copies need
// (CompletionLayout). Bit 0 is the direction, since a descending half and an ascending one
// are different cells. The word of a live state is never 0, which marks an empty slot.
struct CompletionEntry {
    std::uint64_t pieces = 0;
    HalfSet half = 0;
    std::uint32_t count = 0; // a count that does not fit is not stored
};
static_assert(sizeof(CompletionEntry) == 16);

// Where each type's copies lie in a counting node's word: type t's copies at bit shift[t];
// the word holds every start count, so it is unique for each state. A layout that would not
// fit in 63 bits has no memo (fits = false).
struct CompletionLayout {
    std::array<std::uint8_t, MaxCountedTypes> shift{};
    bool fits = true;
};

// The fixed-size table, as a search uses it: a view of storage that its owner allocates
// before the search and clears for each job (the owner is the counting room's, one per
// thread, workers/count_sinks.h). It is trivial, so that a thread-local one costs the search
// no guard on each access.
struct CompletionMemo {
    CompletionEntry* slots = nullptr;
    std::size_t mask = 0; // slots - 1, a power of two less one
    CompletionLayout layout;
    // The states found and those searched since the table was cleared: whether the memo
    // pays is its owner's choice (count_part).
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;

    // The slot of a state: a multiplicative hash of both words, the top bits.
    [[nodiscard]] CompletionEntry& slot(std::uint64_t pieces, HalfSet half) const {
        const std::uint64_t h = (pieces ^ (std::uint64_t{half} * 0x9E3779B97F4A7C15ULL)) *
                                0xFF51AFD7ED558CCDULL;
        return slots[static_cast<std::size_t>(h >> 32) & mask];
    }
};

// A graph node's word: its address, which is 8-byte aligned, with the direction in bit 0.
static_assert(alignof(BasicPieceSetEntry<CellSet>) >= 2);
template <typename Board>
[[gnu::always_inline]] inline std::uint64_t
pieces_word(BasicPieceSetNode<Board> node, bool ascending, const CompletionLayout&) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node)) |
           std::uint64_t{ascending};
}
// A counting node's word: the copies of each type left at its place in the layout.
template <typename Board>
[[gnu::always_inline]] inline std::uint64_t
pieces_word(CountedNode<Board> node, bool ascending, const CompletionLayout& layout) {
    std::uint64_t word = 0;
    for (std::uint64_t t = node.types; t != 0; t &= t - 1) {
        const auto type = static_cast<std::size_t>(std::countr_zero(t));
        word += std::uint64_t{node.counts->copies[type]} << layout.shift[type];
    }
    return word << 1 | std::uint64_t{ascending};
}

// The layout for a counting job whose types start with copies[t] each: type t takes
// bit_width(copies[t]) bits, in type order.
template <std::size_t N>
CompletionLayout completion_layout(const std::array<std::uint16_t, N>& copies, std::size_t types) {
    CompletionLayout layout;
    unsigned at = 0;
    for (std::size_t t = 0; t < types && t < N && t < MaxCountedTypes; ++t) {
        const auto width = static_cast<unsigned>(std::bit_width(unsigned{copies[t]}));
        if (at + width > 63) {
            layout.fits = false;
            return layout;
        }
        layout.shift[t] = static_cast<std::uint8_t>(at);
        at += width;
    }
    return layout;
}

} // namespace cubepack
