// Filing each piece's placements by anchor cell for both search directions.
#include "tables/piece_table.h"

#include <algorithm>

#include "board/bit_tables.h"
#include "errors/fatal_error.h"
#include "pieces/placements.h"
#include "tables/registry.h"
#include "tables/table_store.h"

namespace cubepack {
namespace {

// How many placements go under each anchor cell and the cells they all cover: the first
// pass of filing, which sizes every list before anything is copied into it, so that the
// placements go straight into their lists and no scratch is shared between builds.
template <typename Board>
struct AnchorCounts {
    static constexpr auto Positions = static_cast<std::size_t>(board_positions<Board>);
    std::array<std::size_t, Positions> counts{};
    std::array<Board, Positions> common{};
};

template <typename Board, typename AnchorOf>
AnchorCounts<Board> count_by_anchor(std::span<const Board> placements, AnchorOf anchor_of) {
    AnchorCounts<Board> by;
    by.common.fill(~Board{});
    for (const Board p : placements) {
        const auto a = static_cast<std::size_t>(anchor_of(p));
        check_capacity(by.counts[a], AnchorCapacity,
                       "the placements of one piece under one anchor");
        ++by.counts[a];
        by.common[a] = by.common[a] & p;
    }
    return by;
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

template <typename Board>
std::int32_t ascending_hint(const Board& shifted, int s) {
    int h = s + 1;
    while (h < board_positions<Board> && has_cell(shifted, h)) ++h;
    return h;
}

template <typename Board>
std::int32_t descending_hint(const Board& mask, int c) {
    int h = c - 1; // reaches -1 when every cell below c is covered
    while (h >= 0 && has_cell(mask, h)) --h;
    return h;
}

// The placements of the list to file, written to kept: all, or for the symmetry piece one
// per class.
std::span<const CellSet> kept_placements(const CellSet* placements, bool symmetry,
                                         PlacementBuffer& kept) {
    std::size_t n = 0;
    for (const CellSet* p = placements; !p->empty(); ++p)
        if (!symmetry || is_class_representative(*p, placements)) kept[n++] = *p;
    return {kept.data(), n};
}

} // namespace

template <typename Board>
void file_ascending_tables(BasicPieceTable<Board>& table, std::span<const Board> placements,
                           const BasicTableGeometry<Board>& geometry, TableStore& store) {
    using Traits = BoardTraits<Board>;
    const auto lowest = [](const Board& p) { return lowest_cell_by_table(p); };
    const AnchorCounts<Board> by = count_by_anchor(placements, lowest);
    for (int c = 0; c < geometry.cells; ++c) {
        const auto a = static_cast<std::size_t>(c);
        const auto s = static_cast<std::size_t>(c + geometry.shift);
        table.ascending_common[s] = geometry.shifted(by.common[a]);
        table.ascending[s] = store.array<BasicPlacement<Board>>(by.counts[a] + 1);
        if (c < geometry.first_high_cell()) continue;
        // Late-stage copy: the placement lies in the last 32 positions, the shifted high half.
        table.high_common[s] = Traits::high_half(table.ascending_common[s]);
        table.high[s] = store.array<CompactPlacement>(by.counts[a] + 1);
    }
    // The second pass, in list order, so that each anchor's list keeps that order. A cell
    // outside the box has no list, so a placement anchored there is left out.
    std::array<std::size_t, AnchorCounts<Board>::Positions> next{};
    for (const Board p : placements) {
        const int c = lowest(p);
        if (c >= geometry.cells) continue;
        const auto s = static_cast<std::size_t>(c + geometry.shift);
        const std::size_t i = next[static_cast<std::size_t>(c)]++;
        BasicPlacement<Board>& r = table.ascending[s][i];
        r.mask = geometry.shifted(p);
        r.hint = ascending_hint(r.mask, c + geometry.shift);
        if (c >= geometry.first_high_cell()) table.high[s][i] = {Traits::high_half(r.mask), r.hint};
    }
}

template <typename Board>
void file_descending_tables(BasicPieceTable<Board>& table, std::span<const Board> placements,
                            const BasicTableGeometry<Board>& geometry, TableStore& store) {
    using Traits = BoardTraits<Board>;
    const auto highest = [](const Board& p) { return highest_cell_by_table(p); };
    const AnchorCounts<Board> by = count_by_anchor(placements, highest);
    for (int c = 0; c < geometry.cells; ++c) {
        const auto a = static_cast<std::size_t>(c);
        table.descending_common[a] = by.common[a];
        table.descending[a] = store.array<BasicPlacement<Board>>(by.counts[a] + 1);
        if (c > LastLowCell) continue;
        // Late-stage copy: the placement lies in cells 0..31, the low half.
        table.low_common[a] = Traits::low_half(table.descending_common[a]);
        table.low[a] = store.array<CompactPlacement>(by.counts[a] + 1);
    }
    std::array<std::size_t, AnchorCounts<Board>::Positions> next{};
    for (const Board p : placements) {
        const int c = highest(p);
        if (c >= geometry.cells) continue;
        const auto a = static_cast<std::size_t>(c);
        const std::size_t i = next[a]++;
        BasicPlacement<Board>& r = table.descending[a][i];
        r.mask = p;
        r.hint = descending_hint(r.mask, c);
        if (c <= LastLowCell) table.low[a][i] = {Traits::low_half(r.mask), r.hint};
    }
}

#define CUBEPACK_FILE_TABLES(Board)                                                            \
    template void file_ascending_tables<Board>(BasicPieceTable<Board>&, std::span<const Board>, \
                                               const BasicTableGeometry<Board>&, TableStore&); \
    template void file_descending_tables<Board>(BasicPieceTable<Board>&,                        \
                                                std::span<const Board>,                         \
                                                const BasicTableGeometry<Board>&, TableStore&);
CUBEPACK_FOR_EACH_BOARD(CUBEPACK_FILE_TABLES)
#undef CUBEPACK_FILE_TABLES

void build_ascending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    PlacementBuffer kept;
    RegistryStore store;
    file_ascending_tables<CellSet>(table, kept_placements(placements, symmetry, kept),
                                   BuiltInGeometry, store);
}

void build_descending_tables(PieceTable& table, const CellSet* placements, bool symmetry) {
    PlacementBuffer kept;
    RegistryStore store;
    file_descending_tables<CellSet>(table, kept_placements(placements, symmetry, kept),
                                    BuiltInGeometry, store);
}

void build_piece_table(int k) {
    OrientationList orientations = orientation_list_of(k);
    generate_orientations(orientations);
    // Both lists live on this call's stack (2 x 16 KB), so that builds share nothing; the
    // kept list is worked out once for both directions and the copy.
    PlacementBuffer generated;
    generate_placements(orientations, generated);
    PlacementBuffer kept_buffer;
    const std::span<const CellSet> kept =
        kept_placements(generated.data(), k == SymmetryPiece, kept_buffer);

    PieceTable& table = PieceTables[static_cast<std::size_t>(k)];
    table.type = k;
    RegistryStore store;
    file_ascending_tables<CellSet>(table, kept, BuiltInGeometry, store);
    file_descending_tables<CellSet>(table, kept, BuiltInGeometry, store);

    // The kept placements are counted first, so that the copy can be sized exactly.
    CellSet* copy = registry_alloc_array<CellSet>(kept.size() + 1);
    std::copy(kept.begin(), kept.end(), copy);
    table.placement_count = static_cast<std::uint32_t>(kept.size());
    table.placements = copy;
}

} // namespace cubepack
