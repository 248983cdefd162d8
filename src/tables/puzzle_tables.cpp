// Building a puzzle's tables: geometry from the box, placements filed, hole patterns, the graph.
#include "tables/puzzle_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "errors/fatal_error.h"
#include "pieces/placements.h"
#include "tables/hole_patterns.h"

namespace cubepack {

template <typename Board>
Board rotate_cells(const CellImage& image, const Board& cells) {
    if constexpr (std::is_same_v<Board, CellSet>) {
        std::uint64_t out = 0;
        for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1)
            out |= std::uint64_t{1} << image[static_cast<std::size_t>(std::countr_zero(b))];
        return CellSet::from_bits(out);
    } else {
        Board out;
        cells.for_each([&](int c) { out.set(image[static_cast<std::size_t>(c)]); });
        return out;
    }
}

namespace {

// Whether p is the member of its rotation class that is kept: the one that no image comes
// after, as for the built-in symmetry piece. The symmetry type's placements are moved by
// no rotation but the identity onto themselves, so each class has |group| members.
// Representative order: the lower lowest cell first, then the smaller value as a number.
template <typename Board>
bool keeps_class(const Board& p, std::span<const CellImage> rotations) {
    using Traits = BoardTraits<Board>;
    for (std::size_t g = 1; g < rotations.size(); ++g) {
        const Board image = rotate_cells(rotations[g], p);
        if constexpr (std::is_same_v<Board, CellSet>) {
            if (comes_before(p, image)) return false;
        } else {
            const int a = Traits::lowest(p);
            const int b = Traits::lowest(image);
            if (a < b || (a == b && p < image)) return false;
        }
    }
    return true;
}

} // namespace

template <typename Board>
PuzzleTables<Board>::PuzzleTables(const PuzzleLayout& layout) {
    using Traits = BoardTraits<Board>;
    const int cells = layout.box_x * layout.box_y * layout.box_z;
    check_capacity(static_cast<std::size_t>(cells), Traits::Positions + 1, "a board");
    neighbours_ = face_neighbours<Board>(layout.box_x, layout.box_y, layout.box_z);
    smallest_piece_ = Traits::Positions;
    for (const PieceTypePlacements& t : layout.types)
        if (!t.placements.empty()) smallest_piece_ = std::min(smallest_piece_, t.placements[0].count());
    geometry_.cells = cells;
    geometry_.shift = Traits::Positions - cells;
    geometry_.target = Traits::from_mask(layout.target);
    geometry_.neighbours = &neighbours_;
    geometry_.hole_patterns = smallest_piece_ > 1;

    // 1. Each type's placements, reduced for the symmetry type, filed for both directions.
    tables_.resize(layout.types.size());
    for (std::size_t t = 0; t < layout.types.size(); ++t) {
        std::vector<Board> kept;
        for (const BoardMask& m : layout.types[t].placements) {
            const Board p = Traits::from_mask(m);
            if (static_cast<int>(t) != layout.symmetry_type || keeps_class(p, layout.rotations))
                kept.push_back(p);
        }
        BasicPieceTable<Board>& table = tables_[t];
        table.type = static_cast<std::int32_t>(t);
        file_ascending_tables<Board>(table, kept, geometry_, store_);
        file_descending_tables<Board>(table, kept, geometry_, store_);
        table.placement_count = static_cast<std::uint32_t>(kept.size());
        placements_.push_back(std::move(kept));
        copies_.push_back(layout.types[t].copies);
    }
    if (layout.choose_cells) file_cell_choice(layout);
    // 2. Hole patterns, once every list is in place.
    file_ascending_hole_patterns<Board>(tables_, geometry_, store_);
    file_descending_hole_patterns<Board>(tables_, geometry_, store_);

    // 3. The graph of what is left, one node per count of each type, built depth first; or,
    // where it would be too large, the counts the search starts from.
    std::uint64_t graph_nodes = 1;
    for (const int c : copies_) {
        graph_nodes *= static_cast<std::uint64_t>(c + 1);
        if (graph_nodes > MaxGraphNodes) break;
    }
    if (graph_nodes > MaxGraphNodes || layout.count_pieces) {
        counted_ = true;
        check_capacity(copies_.size(), MaxCountedTypes + 1, "the piece types of a counting search");
        counted_start_.counts.tables = tables_.data();
        for (std::size_t t = 0; t < copies_.size(); ++t) {
            check_capacity(static_cast<std::size_t>(copies_[t]), UINT16_MAX + 1,
                           "the copies of one piece type");
            counted_start_.counts.copies[t] = static_cast<std::uint16_t>(copies_[t]);
            if (copies_[t] > 0) counted_start_.types |= std::uint64_t{1} << t;
        }
        return;
    }
    std::size_t nodes = 1;
    std::size_t full = 0;
    int pieces = 0;
    for (const int c : copies_) {
        stride_.push_back(nodes);
        full += nodes * static_cast<std::size_t>(c);
        pieces += c;
        if (nodes > PieceSetGraphCapacity / static_cast<std::size_t>(c + 1))
            capacity_exceeded("the piece-set graph", PieceSetGraphCapacity);
        nodes *= static_cast<std::size_t>(c + 1);
    }
    try {
        memo_.assign(nodes, nullptr);
    } catch (const std::bad_alloc&) {
        fatal_error("out of memory while building the tables");
    }
    std::vector<std::uint32_t> left;
    for (const int c : copies_) left.push_back(static_cast<std::uint32_t>(c));
    root_ = pieces == 0 ? nullptr : make_node(full, pieces, left);
}

template <typename Board>
void PuzzleTables<Board>::file_cell_choice(const PuzzleLayout& layout) {
    using Traits = BoardTraits<Board>;
    const std::size_t types = tables_.size();
    check_capacity(types, choice_.first.size(), "the piece types of a search that chooses its cell");
    std::vector<Board> all;
    std::vector<std::size_t> type_of;
    for (std::size_t t = 0; t < types; ++t) {
        choice_.first[t] = static_cast<std::int32_t>(all.size());
        for (const Board& p : placements_[t]) {
            check_capacity(all.size(), MaxFitPlacements, "the placements of a search that chooses its cell");
            all.push_back(p);
            type_of.push_back(t);
        }
        // By highest cell: the placements that cover a cell then share a few words, and the
        // search counts only the words where a cell's row has any.
        std::stable_sort(
            all.begin() + choice_.first[t], all.end(),
            [](const Board& a, const Board& b) { return Traits::highest(a) < Traits::highest(b); });
    }
    choice_.first[types] = static_cast<std::int32_t>(all.size());
    const std::size_t words = (all.size() + 63) / 64;
    choice_.words = static_cast<int>(words);
    const auto set = [](std::uint64_t* row, std::size_t i) { row[i / 64] |= std::uint64_t{1} << (i % 64); };
    Board* cells = store_.array<Board>(all.size());
    std::uint64_t* conflicts = store_.array<std::uint64_t>(all.size() * words);
    std::uint64_t* covers = store_.array<std::uint64_t>(static_cast<std::size_t>(Traits::Positions) * words);
    std::uint64_t* of_type = store_.array<std::uint64_t>(types * words);
    for (std::size_t i = 0; i < all.size(); ++i) {
        cells[i] = all[i];
        set(of_type + type_of[i] * words, i);
        Traits::mask(all[i]).for_each(
            [&](int c) { set(covers + static_cast<std::size_t>(c) * words, i); });
        for (std::size_t j = 0; j < all.size(); ++j)
            if (!(all[i] & all[j]).empty()) set(conflicts + i * words, j);
    }
    WordMask* cover_words = store_.array<WordMask>(static_cast<std::size_t>(Traits::Positions));
    for (std::size_t c = 0; c < static_cast<std::size_t>(Traits::Positions); ++c)
        for (std::size_t w = 0; w < words; ++w)
            if (covers[c * words + w] != 0) cover_words[c] |= WordMask{1} << w;
    for (std::size_t t = 0; t < types; ++t)
        for (auto w = static_cast<std::size_t>(choice_.first[t]) / 64;
             w < (static_cast<std::size_t>(choice_.first[t + 1]) + 63) / 64; ++w)
            choice_.type_words[t] |= WordMask{1} << w;
    auto* cell_start = store_.array<std::int32_t>(all.size() + 1);
    std::size_t listed = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        cell_start[i] = static_cast<std::int32_t>(listed);
        listed += static_cast<std::size_t>(Traits::count(all[i]));
    }
    cell_start[all.size()] = static_cast<std::int32_t>(listed);
    auto* cell_list = store_.array<std::uint16_t>(listed);
    static_assert(Traits::Positions <= UINT16_MAX + 1);
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::size_t at = static_cast<std::size_t>(cell_start[i]);
        Traits::mask(all[i]).for_each(
            [&](int c) { cell_list[at++] = static_cast<std::uint16_t>(c); });
    }
    choice_.counted = std::all_of(copies_.begin(), copies_.end(), [](int n) { return n >= 2; });
    if (!all.empty() && std::all_of(all.begin(), all.end(), [&](const Board& p) {
            return Traits::count(p) == Traits::count(all.front());
        }))
        choice_.piece_cells = Traits::count(all.front());
    choice_.cell_start = cell_start;
    choice_.cell_list = cell_list;
    choice_.cover_words = cover_words;
    choice_.cells = cells;
    choice_.conflicts = conflicts;
    choice_.covers = covers;
    choice_.of_type = of_type;
    // The faces: +x, -x, +y, -y, +z, -z; a wall cell has no neighbour that way.
    const int bx = layout.box_x;
    const int by = layout.box_y;
    const int bz = layout.box_z;
    const std::array<int, 3> steps{1, bx, bx * by};
    for (int z = 0; z < bz; ++z)
        for (int y = 0; y < by; ++y)
            for (int x = 0; x < bx; ++x) {
                const int c = x + bx * y + bx * by * z;
                const std::array<bool, FaceDirections> at_wall{x + 1 == bx, x == 0, y + 1 == by,
                                                               y == 0,      z + 1 == bz, z == 0};
                for (std::size_t d = 0; d < FaceDirections; ++d)
                    if (at_wall[d]) choice_.wall[d] = choice_.wall[d] | Traits::single(c);
            }
    // A side one cell long has walls both ways at every cell, and its step could be the
    // whole board (a 2 x 32 x 1 box: 64), a shift past the word: the walls alone say it.
    const std::array<int, 3> extents{bx, by, bz};
    for (std::size_t d = 0; d < FaceDirections; ++d) {
        choice_.step[d] = extents[d / 2] > 1 ? steps[d / 2] : 0;
        choice_.above[d] = d % 2 == 0;
    }
    for (BasicPieceTable<Board>& table : tables_) table.choice = &choice_;
    chooses_cells_ = true;
}

// left holds the node's count of each type, the digits of its index, so that a node of the
// thousands a graph has costs no divisions; it is as it was on return.
template <typename Board>
typename PuzzleTables<Board>::Node
PuzzleTables<Board>::make_node(std::size_t index, int pieces_left, std::span<std::uint32_t> left) {
    const auto types_left = static_cast<std::size_t>(
        std::count_if(left.begin(), left.end(), [](std::uint32_t n) { return n != 0; }));
    BasicPieceSetEntry<Board>* node = store_.array<BasicPieceSetEntry<Board>>(types_left + 1);
    memo_[index] = node;
    std::size_t i = 0;
    for (std::size_t t = 0; t < left.size(); ++t) {
        if (left[t] == 0) continue;
        BasicPieceSetEntry<Board>& entry = node[i++];
        entry.table = &tables_[t];
        if (pieces_left == 1) continue; // placing it completes the board
        const std::size_t sub = index - stride_[t];
        if (memo_[sub] == nullptr) {
            --left[t];
            make_node(sub, pieces_left - 1, left);
            ++left[t];
        }
        entry.child = memo_[sub];
    }
    return node;
}

template <typename Board>
typename PuzzleTables<Board>::Node PuzzleTables<Board>::without_one(int type) const {
    for (Node e = root_; e != nullptr && e->table != nullptr; ++e)
        if (e->table == &tables_[static_cast<std::size_t>(type)]) return e->child;
    return nullptr;
}

#define CUBEPACK_ROTATE_CELLS(Board)                                                           \
    template Board rotate_cells<Board>(const CellImage&, const Board&);
#define CUBEPACK_PUZZLE_TABLES(Board) template class PuzzleTables<Board>;
CUBEPACK_FOR_EACH_BOARD(CUBEPACK_ROTATE_CELLS)
CUBEPACK_FOR_EACH_BOARD(CUBEPACK_PUZZLE_TABLES)
#undef CUBEPACK_PUZZLE_TABLES
#undef CUBEPACK_ROTATE_CELLS

} // namespace cubepack
