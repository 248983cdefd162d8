// Filing each piece's placements by anchor cell for both search directions.
#include "tables/piece_table.h"

#include <algorithm>

#include "board/bit_tables.h"
#include "board/fatal_error.h"
#include "board/placements.h"
#include "tables/registry.h"
#include "tables/table_store.h"

namespace cubepack {
namespace {

// Placements of one piece under each anchor cell, collected before the lists are sized.
struct AnchorScratch {
    std::array<std::array<CellSet, AnchorCapacity>, BitPositions> lists;
    std::array<std::size_t, BitPositions> counts;
    std::array<CellSet, BitPositions> common;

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
void collect(std::span<const CellSet> placements, AnchorOf anchor_of) {
    Scratch.clear();
    for (const CellSet p : placements) Scratch.add(anchor_of(p), p);
}

// Lowest cell c of p: the one that p covers while covering nothing below it.
int lowest_cell_by_table(CellSet p) {
    std::size_t c = 0;
    while ((p & SingleBit64[c]).empty() || !(p & BitsBelow64[c]).empty()) ++c;
    return static_cast<int>(c);
}

// Highest cell c of p: the one that p covers while covering nothing above it.
int highest_cell_by_table(CellSet p) {
    std::size_t c = BitPositions - 1;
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

// The placements of the list to file: all, or for the symmetry piece one per class.
std::span<const CellSet> kept_placements(const CellSet* placements, bool symmetry) {
    static PlacementBuffer kept;
    std::size_t n = 0;
    for (const CellSet* p = placements; !p->empty(); ++p)
        if (!symmetry || is_class_representative(*p, placements)) kept[n++] = *p;
    return {kept.data(), n};
}

} // namespace

void file_ascending_tables(PieceTable& table, std::span<const CellSet> placements,
                           const TableGeometry& geometry, TableStore& store) {
    collect(placements, lowest_cell_by_table);
    for (int c = 0; c < geometry.cells; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const auto s = static_cast<std::size_t>(c + geometry.shift);
        const std::size_t count = Scratch.counts[a];
        table.ascending_common[s] = geometry.shifted(Scratch.common[a]);
        Placement* list = store.array<Placement>(count + 1);
        table.ascending[s] = list;
        for (std::size_t i = 0; i < count; ++i) {
            list[i].mask = geometry.shifted(Scratch.lists[a][i]);
            list[i].hint = ascending_hint(list[i].mask, c + geometry.shift);
        }
        if (c < geometry.first_high_cell()) continue;
        // Late-stage copy: the placement lies in the last 32 positions, the shifted high half.
        table.high_common[s] = table.ascending_common[s].hi;
        CompactPlacement* compact = store.array<CompactPlacement>(count + 1);
        table.high[s] = compact;
        for (std::size_t i = 0; i < count; ++i) compact[i] = {list[i].mask.hi, list[i].hint};
    }
}

void file_descending_tables(PieceTable& table, std::span<const CellSet> placements,
                            const TableGeometry& geometry, TableStore& store) {
    collect(placements, highest_cell_by_table);
    for (int c = 0; c < geometry.cells; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const std::size_t count = Scratch.counts[a];
        table.descending_common[a] = Scratch.common[a];
        Placement* list = store.array<Placement>(count + 1);
        table.descending[a] = list;
        for (std::size_t i = 0; i < count; ++i) {
            list[i].mask = Scratch.lists[a][i];
            list[i].hint = descending_hint(list[i].mask, c);
        }
        if (c > LastLowCell) continue;
        // Late-stage copy: the placement lies in cells 0..31, the low half.
        table.low_common[a] = table.descending_common[a].lo;
        CompactPlacement* compact = store.array<CompactPlacement>(count + 1);
        table.low[a] = compact;
        for (std::size_t i = 0; i < count; ++i) compact[i] = {list[i].mask.lo, list[i].hint};
    }
}

void build_ascending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    RegistryStore store;
    file_ascending_tables(table, kept_placements(placements, symmetry), BuiltInGeometry, store);
}

void build_descending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    RegistryStore store;
    file_descending_tables(table, kept_placements(placements, symmetry), BuiltInGeometry, store);
}

void build_piece_table(int k) {
    OrientationList orientations = orientation_list_of(k);
    generate_orientations(orientations);
    static PlacementBuffer buffer;
    generate_placements(orientations, buffer);

    PieceTable& table = PieceTables[static_cast<std::size_t>(k)];
    table.type = k;
    const bool symmetry = k == SymmetryPiece;
    build_ascending_tables(table, buffer.data(), symmetry);
    build_descending_tables(table, buffer.data(), symmetry);

    // The kept placements are counted first, so that the copy can be sized exactly.
    const std::span<const CellSet> kept = kept_placements(buffer.data(), symmetry);
    CellSet* copy = registry_alloc_array<CellSet>(kept.size() + 1);
    std::copy(kept.begin(), kept.end(), copy);
    table.placement_count = static_cast<std::uint32_t>(kept.size());
    table.placements = copy;
}

} // namespace cubepack
