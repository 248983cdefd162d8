// Building the hole-pattern list of every filed placement.
#include "tables/hole_patterns.h"

#include <array>
#include <memory>

#include "board/bit_tables.h"
#include "errors/fatal_error.h"
#include "tables/registry.h"

namespace cubepack {
namespace {

// The patterns of the placement at hand, collected before its list is sized. The caller
// holds it (8 KB for one word, on its stack) and hands it zero-filled to the first
// hole_list_for.
template <typename Board>
using PatternScratch = std::array<BasicHolePattern<Board>, HolePatternCapacity>;

// Collects the patterns of one placement: each target cell n in [first, last] that p leaves
// empty while covering one of its neighbours. Cells on the other side of the anchor are
// already full when the search reaches the anchor, so no hole can open there; cells outside
// the target are full from the start.
template <typename Board>
const BasicHolePattern<Board>* hole_list_for(Board p, int first, int last, bool shifted,
                                             const BasicTableGeometry<Board>& geometry,
                                             TableStore& store, PatternScratch<Board>& scratch) {
    // Left zero-filled for the next call: each call clears again exactly the records it
    // used, which is far cheaper than clearing them all for each of the 5,508 placements.
    std::size_t added = 0;
    for (int n = first; geometry.hole_patterns && n <= last; ++n) {
        const auto at = static_cast<std::size_t>(n);
        if (!has_cell(geometry.target, n)) continue;
        const Board neighbours = (*geometry.neighbours)[at];
        const Board around = neighbours | BoardTraits<Board>::single(n);
        if (has_cell(p, n)) continue;           // p covers n itself
        if ((p & neighbours).empty()) continue; // p touches no neighbour of n
        added += static_cast<std::size_t>(
            shifted ? add_hole_pattern<Board>(scratch, geometry.shifted(around),
                                              geometry.shifted(neighbours))
                    : add_hole_pattern<Board>(scratch, around, neighbours));
    }
    BasicHolePattern<Board>* list = store.array<BasicHolePattern<Board>>(added + 1);
    for (std::size_t i = 0; i < added; ++i) {
        list[i] = scratch[i];
        scratch[i] = BasicHolePattern<Board>{};
    }
    return list;
}

} // namespace

template <typename Board>
int add_hole_pattern(std::span<BasicHolePattern<std::type_identity_t<Board>>> list, Board mask,
                     Board expected) {
    std::size_t i = 0;
    while (i < list.size() && !list[i].mask.empty() && !(list[i].mask == mask)) ++i;
    if (i < list.size() && list[i].mask == mask) return 0;
    check_capacity(i, list.size(), "the hole patterns of one placement");
    list[i] = {mask, expected};
    return 1;
}

template <typename Board>
void file_ascending_hole_patterns(std::span<BasicPieceTable<Board>> tables,
                                  const BasicTableGeometry<Board>& geometry, TableStore& store) {
    // On the heap for the wider boards: eight words make the scratch 64 KB.
    const auto scratch = std::make_unique<PatternScratch<Board>>();
    for (BasicPieceTable<Board>& table : tables)
        for (int c = 0; c < geometry.cells; ++c)
            for (BasicPlacement<Board>* r =
                     table.ascending[static_cast<std::size_t>(c + geometry.shift)];
                 !r->mask.empty(); ++r)
                r->holes = hole_list_for(geometry.unshifted(r->mask), c + 1, geometry.cells - 1,
                                         true, geometry, store, *scratch);
}

template <typename Board>
void file_descending_hole_patterns(std::span<BasicPieceTable<Board>> tables,
                                   const BasicTableGeometry<Board>& geometry, TableStore& store) {
    const auto scratch = std::make_unique<PatternScratch<Board>>();
    for (BasicPieceTable<Board>& table : tables)
        for (int c = 0; c < geometry.cells; ++c)
            for (BasicPlacement<Board>* r = table.descending[static_cast<std::size_t>(c)];
                 !r->mask.empty(); ++r)
                r->holes = hole_list_for(r->mask, 0, c - 1, false, geometry, store, *scratch);
}

#define CUBEPACK_HOLE_PATTERNS(Board)                                                          \
    template int add_hole_pattern<Board>(std::span<BasicHolePattern<Board>>, Board, Board);    \
    template void file_ascending_hole_patterns<Board>(std::span<BasicPieceTable<Board>>,        \
                                                      const BasicTableGeometry<Board>&,         \
                                                      TableStore&);                             \
    template void file_descending_hole_patterns<Board>(std::span<BasicPieceTable<Board>>,       \
                                                       const BasicTableGeometry<Board>&,        \
                                                       TableStore&);
CUBEPACK_FOR_EACH_BOARD(CUBEPACK_HOLE_PATTERNS)
#undef CUBEPACK_HOLE_PATTERNS

void build_ascending_hole_patterns() {
    RegistryStore store;
    file_ascending_hole_patterns<CellSet>(PieceTables, BuiltInGeometry, store);
}

void build_descending_hole_patterns() {
    RegistryStore store;
    file_descending_hole_patterns<CellSet>(PieceTables, BuiltInGeometry, store);
}

} // namespace cubepack
