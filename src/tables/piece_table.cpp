// Filing each piece's placements by anchor cell for both search directions.
#include "tables/piece_table.h"

#include <algorithm>

#include "board/bit_tables.h"
#include "board/fatal_error.h"
#include "board/placements.h"
#include "tables/registry.h"

namespace cubepack {
namespace {

// Placements of one piece under each anchor cell, collected before the lists are sized.
struct AnchorScratch {
    std::array<std::array<CellSet, AnchorCapacity>, CellCount> lists;
    std::array<std::size_t, CellCount> counts;
    std::array<CellSet, CellCount> common;

    void clear() {
        counts.fill(0);
        common.fill(AllOnes);
    }
    void add(int anchor, CellSet p) {
        const auto a = static_cast<std::size_t>(anchor);
        check_capacity(counts[a], AnchorCapacity, "the placements of one piece under one anchor");
        lists[a][counts[a]++] = p;
        common[a] = common[a] & p;
    }
};

AnchorScratch Scratch;

// Fills the scratch with the placements to file, each under the anchor chosen by anchor_of.
template <typename AnchorOf>
void collect(const CellSet* placements, bool symmetry, AnchorOf anchor_of) {
    Scratch.clear();
    for (const CellSet* p = placements; !p->empty(); ++p) {
        if (symmetry && !is_class_representative(*p, placements)) continue;
        Scratch.add(anchor_of(*p), *p);
    }
}

// Lowest cell c of p: the one that p covers while covering nothing below it.
int lowest_cell_by_table(CellSet p) {
    std::size_t c = 0;
    while ((p & SingleBit64[c]).empty() || !(p & BitsBelow64[c]).empty()) ++c;
    return static_cast<int>(c);
}

// Highest cell c of p: the one that p covers while covering nothing above it.
int highest_cell_by_table(CellSet p) {
    std::size_t c = CellCount - 1;
    while ((p & SingleBit64[c]).empty()) --c;
    return static_cast<int>(c);
}

std::int32_t ascending_hint(CellSet shifted, int s) {
    int h = s + 1;
    while (h < BitPositions && !(shifted & SingleBit64[static_cast<std::size_t>(h)]).empty()) ++h;
    return h;
}

std::int32_t descending_hint(CellSet mask, int c) {
    int h = c - 1; // reaches -1 when every cell below c is covered
    while (h >= 0 && !(mask & SingleBit64[static_cast<std::size_t>(h)]).empty()) --h;
    return h;
}

} // namespace

void build_ascending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    collect(placements, symmetry, lowest_cell_by_table);
    for (int c = 0; c < CellCount; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const auto s = static_cast<std::size_t>(c + ShiftOffset);
        const std::size_t count = Scratch.counts[a];
        table.ascending_common[s] = to_shifted(Scratch.common[a]);
        Placement* list = registry_alloc_array<Placement>(count + 1);
        table.ascending[s] = list;
        for (std::size_t i = 0; i < count; ++i) {
            list[i].mask = to_shifted(Scratch.lists[a][i]);
            list[i].hint = ascending_hint(list[i].mask, c + ShiftOffset);
        }
        if (c < FirstHighCell) continue;
        // Late-stage copy: the placement lies in cells 28..59, the shifted high half.
        table.high_common[s] = table.ascending_common[s].hi;
        CompactPlacement* compact = registry_alloc_array<CompactPlacement>(count + 1);
        table.high[s] = compact;
        for (std::size_t i = 0; i < count; ++i) compact[i] = {list[i].mask.hi, list[i].hint};
    }
}

void build_descending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    collect(placements, symmetry, highest_cell_by_table);
    for (int c = 0; c < CellCount; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const std::size_t count = Scratch.counts[a];
        table.descending_common[a] = Scratch.common[a];
        Placement* list = registry_alloc_array<Placement>(count + 1);
        table.descending[a] = list;
        for (std::size_t i = 0; i < count; ++i) {
            list[i].mask = Scratch.lists[a][i];
            list[i].hint = descending_hint(list[i].mask, c);
        }
        if (c > LastLowCell) continue;
        // Late-stage copy: the placement lies in cells 0..31, the low half.
        table.low_common[a] = table.descending_common[a].lo;
        CompactPlacement* compact = registry_alloc_array<CompactPlacement>(count + 1);
        table.low[a] = compact;
        for (std::size_t i = 0; i < count; ++i) compact[i] = {list[i].mask.lo, list[i].hint};
    }
}

void build_piece_table(int k) {
    OrientationList orientations = orientation_list_of(k);
    generate_orientations(orientations);
    static PlacementBuffer buffer;
    generate_placements(orientations, buffer);

    PieceTable& table = PieceTables[static_cast<std::size_t>(k)];
    const bool symmetry = k == SymmetryPiece;
    build_ascending_tables(table, buffer.data(), symmetry);
    build_descending_tables(table, buffer.data(), symmetry);

    // The kept placements are gathered first, so that the copy can be sized exactly.
    static PlacementBuffer kept_buffer;
    std::size_t kept = 0;
    for (const CellSet* p = buffer.data(); !p->empty(); ++p)
        if (!symmetry || is_class_representative(*p, buffer.data())) kept_buffer[kept++] = *p;
    CellSet* copy = registry_alloc_array<CellSet>(kept + 1);
    std::copy_n(kept_buffer.data(), kept, copy);
    table.placement_count = static_cast<std::uint32_t>(kept);
    table.placements = copy;
}

} // namespace cubepack
