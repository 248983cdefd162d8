// Building the hole-pattern list of every filed placement.
#include "tables/hole_patterns.h"

#include <array>
#include <cstdio>

#include "board/bit_tables.h"
#include "board/fatal_error.h"
#include "tables/registry.h"

namespace cubepack {
namespace {

// Collects the patterns of one placement: each cell n in [first, last] that p leaves empty
// while covering one of its neighbours. Cells on the other side of the anchor are already
// full when the search reaches the anchor, so no hole can open there.
const HolePattern* hole_list_for(CellSet p, int first, int last, bool shifted) {
    // Zero-filled between calls: each call clears again exactly the records it used, which
    // is far cheaper than clearing all 200 for each of the 5,508 placements.
    static std::array<HolePattern, HolePatternCapacity> scratch{};
    std::size_t added = 0;
    for (int n = first; n <= last; ++n) {
        const CellSet around = CellAndNeighbours[static_cast<std::size_t>(n)];
        const CellSet neighbours = Neighbours[static_cast<std::size_t>(n)];
        if (!(p & around & ~neighbours).empty()) continue; // p covers n itself
        if ((p & around).empty()) continue;                // p touches no neighbour of n
        added += static_cast<std::size_t>(
            shifted ? add_hole_pattern(scratch, to_shifted(around), to_shifted(neighbours))
                    : add_hole_pattern(scratch, around, neighbours));
    }
    HolePattern* list = registry_alloc_array<HolePattern>(added + 1);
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

void build_ascending_hole_patterns() {
    for (PieceTable& table : PieceTables)
        for (int c = 0; c < CellCount; ++c)
            for (Placement* r = table.ascending[static_cast<std::size_t>(c + ShiftOffset)];
                 !r->mask.empty(); ++r)
                r->holes = hole_list_for(from_shifted(r->mask), c + 1, CellCount - 1, true);
}

void build_descending_hole_patterns(std::FILE* done_line) {
    for (PieceTable& table : PieceTables)
        for (int c = 0; c < CellCount; ++c)
            for (Placement* r = table.descending[static_cast<std::size_t>(c)]; !r->mask.empty();
                 ++r)
                r->holes = hole_list_for(r->mask, 0, c - 1, false);
    // The third output line marks the tables complete; into a pipe or a file it would
    // otherwise wait in the buffer until the result line, long after.
    if (done_line != nullptr) {
        std::fputs("\n", done_line);
        std::fflush(done_line);
    }
}

} // namespace cubepack
