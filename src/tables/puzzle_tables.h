// The tables of a puzzle read at run time: any box the engine's boards hold, piece types with
// copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "board/bit_tables.h"
#include "board/wide_set.h"
#include "tables/cell_choice.h"
#include "tables/piece_counts.h"
#include "tables/piece_set_graph.h"
#include "tables/piece_table.h"
#include "tables/table_geometry.h"
#include "tables/table_store.h"

namespace cubepack {

// The cell each cell of the box goes to under one rotation of the puzzle's group.
using CellImage = std::array<std::uint16_t, MaxBoardCells>;

// The type each piece type goes onto under one element of the puzzle's group: itself under
// a rotation of pieces that turn freely, its mirror image's type under a mirror map.
using TypeImage = std::array<std::uint8_t, MaxCountedTypes>;

// Every cell of a set moved by a rotation.
template <typename Board>
Board rotate_cells(const CellImage& image, const Board& cells);

// One piece type as the engine needs it: where it can go, and how many copies there are.
struct PieceTypePlacements {
    std::vector<BoardMask> placements; // every placement inside the target, unshifted
    int copies = 1;
};

// A puzzle as plain cell sets: the engine does not read files.
struct PuzzleLayout {
    int box_x = 0;
    int box_y = 0;
    int box_z = 0;
    BoardMask target;
    std::vector<PieceTypePlacements> types;
    // The type whose placements are reduced to one per rotation class (none: -1), and the
    // group whose classes they are, the identity first.
    int symmetry_type = -1;
    std::vector<CellImage> rotations;
    // Count the pieces left even where the graph would fit (to measure one against the other).
    bool count_pieces = false;
    // File each cell's covering placements for a search that chooses its target cell
    // (tables/cell_choice.h); a search in scan order does without them.
    bool choose_cells = false;
};

// The piece-set graph has one node for every choice of how many copies of each type are
// left: the product of (copies + 1) over the types. Twelve distinct pieces make 4096; the
// capacity keeps a puzzle's graph within some hundreds of megabytes. It guards the tables
// against any layout: the puzzle reader passes only graphs of a quarter of this size.
inline constexpr std::size_t PieceSetGraphCapacity = std::size_t{1} << 20;
inline constexpr std::size_t MaxPuzzleTableBytes = std::size_t{1} << 30;

// Contract: layout describes a valid puzzle: cells of the box at most Board's positions,
// every placement inside the target, the types' cells adding up to the target's. Every
// capacity is checked while building; a breach stops the program with a message. The tables
// do not move once built (nodes and lists point into each other), so they are held by
// pointer. Instantiated for the engine's boards (board/wide_set.h).
template <typename Board>
class PuzzleTables {
public:
    using Node = BasicPieceSetNode<Board>;
    using Geometry = BasicTableGeometry<Board>;

    explicit PuzzleTables(const PuzzleLayout& layout);
    PuzzleTables(const PuzzleTables&) = delete;
    PuzzleTables& operator=(const PuzzleTables&) = delete;

    [[nodiscard]] const Geometry& geometry() const { return geometry_; }
    [[nodiscard]] Node root() const { return root_; }
    [[nodiscard]] std::span<const BasicPieceTable<Board>> tables() const { return tables_; }
    // The placements filed for a type: for the symmetry type, one per rotation class.
    [[nodiscard]] std::span<const Board> placements(int type) const {
        return placements_[static_cast<std::size_t>(type)];
    }
    // The node of the pieces left once one copy of type is down; null when that was the last.
    [[nodiscard]] Node without_one(int type) const;
    // Whether the search counts the pieces left instead (the graph would have more than
    // MaxGraphNodes nodes), and the counts it starts from; root() is then null.
    [[nodiscard]] bool counted() const { return counted_; }
    [[nodiscard]] const CountedStart<Board>& counted_start() const { return counted_start_; }
    [[nodiscard]] int smallest_piece() const { return smallest_piece_; }
    [[nodiscard]] std::size_t bytes_used() const { return store_.bytes_used(); }
    // Whether the covering lists are filed (the layout asked for them).
    [[nodiscard]] bool chooses_cells() const { return chooses_cells_; }

private:
    Node make_node(std::size_t index, int pieces_left, std::span<std::uint32_t> left);
    void file_cell_choice(const PuzzleLayout& layout);

    BoardTable<Board> neighbours_{};
    Geometry geometry_;
    ArenaStore store_{MaxPuzzleTableBytes};
    std::vector<BasicPieceTable<Board>> tables_;
    std::vector<std::vector<Board>> placements_;
    std::vector<int> copies_;
    std::vector<std::size_t> stride_; // a node's index: the sum of copies left times stride
    std::vector<Node> memo_;
    Node root_ = nullptr;
    bool counted_ = false;
    CountedStart<Board> counted_start_;
    BasicCellChoice<Board> choice_;
    bool chooses_cells_ = false;
    int smallest_piece_ = 0;
};

} // namespace cubepack
