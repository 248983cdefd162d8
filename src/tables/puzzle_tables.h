// The tables of a puzzle read at run time: any box of up to 64 cells, piece types with copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "board/bit_tables.h"
#include "tables/piece_set_graph.h"
#include "tables/piece_table.h"
#include "tables/table_geometry.h"
#include "tables/table_store.h"

namespace cubepack {

// The cell each cell of the box goes to under one rotation of the puzzle's group.
using CellImage = std::array<std::uint8_t, BitPositions>;

// Every cell of a set moved by a rotation.
CellSet rotate_cells(const CellImage& image, CellSet cells);

// One piece type as the engine needs it: where it can go, and how many copies there are.
struct PieceTypePlacements {
    std::vector<CellSet> placements; // every placement inside the target, unshifted
    int copies = 1;
};

// A puzzle as plain cell sets: the engine does not read files.
struct PuzzleLayout {
    int box_x = 0;
    int box_y = 0;
    int box_z = 0;
    CellSet target;
    std::vector<PieceTypePlacements> types;
    // The type whose placements are reduced to one per rotation class (none: -1), and the
    // group whose classes they are, the identity first.
    int symmetry_type = -1;
    std::vector<CellImage> rotations;
};

// The piece-set graph has one node for every choice of how many copies of each type are
// left: the product of (copies + 1) over the types. Twelve distinct pieces make 4096; the
// capacity keeps a puzzle's graph within some hundreds of megabytes. It guards the tables
// against any layout: the puzzle reader passes only graphs of a quarter of this size.
inline constexpr std::size_t PieceSetGraphCapacity = std::size_t{1} << 20;
inline constexpr std::size_t MaxPuzzleTableBytes = std::size_t{1} << 30;

// Contract: layout describes a valid puzzle: cells of the box at most 64, every placement
// inside the target, the types' cells adding up to the target's. Every capacity is checked
// while building; a breach stops the program with a message. The tables do not move once
// built (nodes and lists point into each other), so they are held by pointer.
class PuzzleTables {
public:
    explicit PuzzleTables(const PuzzleLayout& layout);
    PuzzleTables(const PuzzleTables&) = delete;
    PuzzleTables& operator=(const PuzzleTables&) = delete;

    [[nodiscard]] const TableGeometry& geometry() const { return geometry_; }
    [[nodiscard]] PieceSetNode root() const { return root_; }
    [[nodiscard]] std::span<const PieceTable> tables() const { return tables_; }
    // The placements filed for a type: for the symmetry type, one per rotation class.
    [[nodiscard]] std::span<const CellSet> placements(int type) const {
        return placements_[static_cast<std::size_t>(type)];
    }
    // The node of the pieces left once one copy of type is down; null when that was the last.
    [[nodiscard]] PieceSetNode without_one(int type) const;
    [[nodiscard]] int smallest_piece() const { return smallest_piece_; }
    [[nodiscard]] std::size_t bytes_used() const { return store_.bytes_used(); }

private:
    PieceSetNode make_node(std::size_t index, int pieces_left);

    CellTable neighbours_{};
    TableGeometry geometry_;
    ArenaStore store_{MaxPuzzleTableBytes};
    std::vector<PieceTable> tables_;
    std::vector<std::vector<CellSet>> placements_;
    std::vector<int> copies_;
    std::vector<std::size_t> stride_; // a node's index: the sum of copies left times stride
    std::vector<PieceSetNode> memo_;
    PieceSetNode root_ = nullptr;
    int smallest_piece_ = 0;
};

} // namespace cubepack
