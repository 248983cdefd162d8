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
template <typename Board>
struct AnchorScratch {
    static constexpr auto Positions = static_cast<std::size_t>(board_positions<Board>);
    std::array<std::array<Board, AnchorCapacity>, Positions> lists;
    std::array<std::size_t, Positions> counts;
    std::array<Board, Positions> common;

    void clear() {
        counts.fill(0);
        common.fill(~Board{});
    }
    void add(int anchor, Board p) {
        const auto a = static_cast<std::size_t>(anchor);
        check_capacity(counts[a], AnchorCapacity, "the placements of one piece under one anchor");
        lists[a][counts[a]++] = p;
        common[a] = common[a] & p;
    }
};

// One scratch per board width.
template <typename Board>
AnchorScratch<Board>& scratch() {
    static AnchorScratch<Board> s;
    return s;
}

// Fills the scratch with the placements to file, each under the anchor chosen by anchor_of.
template <typename Board, typename AnchorOf>
AnchorScratch<Board>& collect(std::span<const Board> placements, AnchorOf anchor_of) {
    AnchorScratch<Board>& anchors = scratch<Board>();
    anchors.clear();
    for (const Board p : placements) anchors.add(anchor_of(p), p);
    return anchors;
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

template <int Words>
int lowest_cell_by_table(const WideSet<Words>& p) {
    return p.lowest();
}
template <int Words>
int highest_cell_by_table(const WideSet<Words>& p) {
    return p.highest();
}

bool has_cell(CellSet s, int k) {
    return !(s & SingleBit64[static_cast<std::size_t>(k)]).empty();
}
template <int Words>
bool has_cell(const WideSet<Words>& s, int k) {
    return s.test(k);
}

template <typename Board>
std::int32_t ascending_hint(Board shifted, int s) {
    int h = s + 1;
    while (h < board_positions<Board> && has_cell(shifted, h)) ++h;
    return h;
}

template <typename Board>
std::int32_t descending_hint(Board mask, int c) {
    int h = c - 1; // reaches -1 when every cell below c is covered
    while (h >= 0 && has_cell(mask, h)) --h;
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

template <typename Board>
void file_ascending_tables(BasicPieceTable<Board>& table, std::span<const Board> placements,
                           const BasicTableGeometry<Board>& geometry, TableStore& store) {
    const AnchorScratch<Board>& anchors =
        collect(placements, [](const Board& p) { return lowest_cell_by_table(p); });
    for (int c = 0; c < geometry.cells; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const auto s = static_cast<std::size_t>(c + geometry.shift);
        const std::size_t count = anchors.counts[a];
        table.ascending_common[s] = geometry.shifted(anchors.common[a]);
        BasicPlacement<Board>* list = store.array<BasicPlacement<Board>>(count + 1);
        table.ascending[s] = list;
        for (std::size_t i = 0; i < count; ++i) {
            list[i].mask = geometry.shifted(anchors.lists[a][i]);
            list[i].hint = ascending_hint(list[i].mask, c + geometry.shift);
        }
        if (c < geometry.first_high_cell()) continue;
        // Late-stage copy: the placement lies in the last 32 positions, the shifted high half.
        table.high_common[s] = BoardTraits<Board>::high_half(table.ascending_common[s]);
        CompactPlacement* compact = store.array<CompactPlacement>(count + 1);
        table.high[s] = compact;
        for (std::size_t i = 0; i < count; ++i)
            compact[i] = {BoardTraits<Board>::high_half(list[i].mask), list[i].hint};
    }
}

template <typename Board>
void file_descending_tables(BasicPieceTable<Board>& table, std::span<const Board> placements,
                            const BasicTableGeometry<Board>& geometry, TableStore& store) {
    const AnchorScratch<Board>& anchors =
        collect(placements, [](const Board& p) { return highest_cell_by_table(p); });
    for (int c = 0; c < geometry.cells; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const std::size_t count = anchors.counts[a];
        table.descending_common[a] = anchors.common[a];
        BasicPlacement<Board>* list = store.array<BasicPlacement<Board>>(count + 1);
        table.descending[a] = list;
        for (std::size_t i = 0; i < count; ++i) {
            list[i].mask = anchors.lists[a][i];
            list[i].hint = descending_hint(list[i].mask, c);
        }
        if (c > LastLowCell) continue;
        // Late-stage copy: the placement lies in cells 0..31, the low half.
        table.low_common[a] = BoardTraits<Board>::low_half(table.descending_common[a]);
        CompactPlacement* compact = store.array<CompactPlacement>(count + 1);
        table.low[a] = compact;
        for (std::size_t i = 0; i < count; ++i)
            compact[i] = {BoardTraits<Board>::low_half(list[i].mask), list[i].hint};
    }
}

#define CUBEPACK_FILE_TABLES(Board)                                                            \
    template void file_ascending_tables<Board>(BasicPieceTable<Board>&, std::span<const Board>, \
                                               const BasicTableGeometry<Board>&, TableStore&); \
    template void file_descending_tables<Board>(BasicPieceTable<Board>&,                        \
                                                std::span<const Board>,                         \
                                                const BasicTableGeometry<Board>&, TableStore&);
CUBEPACK_FILE_TABLES(CellSet)
CUBEPACK_FILE_TABLES(Board2)
CUBEPACK_FILE_TABLES(Board4)
CUBEPACK_FILE_TABLES(Board8)
#undef CUBEPACK_FILE_TABLES

void build_ascending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    RegistryStore store;
    file_ascending_tables<CellSet>(table, kept_placements(placements, symmetry), BuiltInGeometry,
                                   store);
}

void build_descending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    RegistryStore store;
    file_descending_tables<CellSet>(table, kept_placements(placements, symmetry), BuiltInGeometry,
                                    store);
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
