// Building the hole-pattern list of every filed placement.
#include "tables/hole_patterns.h"

#include <array>

#include "board/bit_tables.h"
#include "board/fatal_error.h"
#include "tables/registry.h"

namespace cubepack {
namespace {

// The patterns of the placement at hand, collected before its list is sized. The caller
// holds it (3.2 KB, on its stack) and hands it zero-filled to the first hole_list_for.
using PatternScratch = std::array<HolePattern, HolePatternCapacity>;

// Collects the patterns of one placement: each target cell n in [first, last] that p leaves
// empty while covering one of its neighbours. Cells on the other side of the anchor are
// already full when the search reaches the anchor, so no hole can open there; cells outside
// the target are full from the start.
const HolePattern* hole_list_for(CellSet p, int first, int last, bool shifted,
                                 const TableGeometry& geometry, TableStore& store,
                                 PatternScratch& scratch) {
    // Left zero-filled for the next call: each call clears again exactly the records it
    // used, which is far cheaper than clearing all 200 for each of the 5,508 placements.
    std::size_t added = 0;
    for (int n = first; geometry.hole_patterns && n <= last; ++n) {
        const auto at = static_cast<std::size_t>(n);
        if ((geometry.target & SingleBit64[at]).empty()) continue;
        const CellSet neighbours = (*geometry.neighbours)[at];
        const CellSet around = neighbours | SingleBit64[at];
        if (!(p & SingleBit64[at]).empty()) continue; // p covers n itself
        if ((p & neighbours).empty()) continue;       // p touches no neighbour of n
        added += static_cast<std::size_t>(
            shifted ? add_hole_pattern(scratch, geometry.shifted(around),
                                       geometry.shifted(neighbours))
                    : add_hole_pattern(scratch, around, neighbours));
    }
    HolePattern* list = store.array<HolePattern>(added + 1);
    for (std::size_t i = 0; i < added; ++i) {
        list[i] = scratch[i];
        scratch[i] = HolePattern{};
    }
    return list;
}

} // namespace

int add_hole_pattern(std::span<HolePattern> list, CellSet mask, CellSet expected) {
    std::size_t i = 0;
    while (i < list.size() && !list[i].mask.empty() && !(list[i].mask == mask)) ++i;
    if (i < list.size() && list[i].mask == mask) return 0;
    check_capacity(i, list.size(), "the hole patterns of one placement");
    list[i] = {mask, expected};
    return 1;
}

void file_ascending_hole_patterns(std::span<PieceTable> tables, const TableGeometry& geometry,
                                  TableStore& store) {
    PatternScratch scratch{};
    for (PieceTable& table : tables)
        for (int c = 0; c < geometry.cells; ++c)
            for (Placement* r = table.ascending[static_cast<std::size_t>(c + geometry.shift)];
                 !r->mask.empty(); ++r)
                r->holes = hole_list_for(geometry.unshifted(r->mask), c + 1, geometry.cells - 1,
                                         true, geometry, store, scratch);
}

void file_descending_hole_patterns(std::span<PieceTable> tables, const TableGeometry& geometry,
                                   TableStore& store) {
    PatternScratch scratch{};
    for (PieceTable& table : tables)
        for (int c = 0; c < geometry.cells; ++c)
            for (Placement* r = table.descending[static_cast<std::size_t>(c)]; !r->mask.empty();
                 ++r)
                r->holes = hole_list_for(r->mask, 0, c - 1, false, geometry, store, scratch);
}

void build_ascending_hole_patterns() {
    RegistryStore store;
    file_ascending_hole_patterns(PieceTables, BuiltInGeometry, store);
}

void build_descending_hole_patterns() {
    RegistryStore store;
    file_descending_hole_patterns(PieceTables, BuiltInGeometry, store);
}

} // namespace cubepack
