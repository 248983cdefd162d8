// The searches that see whole packings: recording each as a line of piece characters, and
// counting the packings that a rotation leaves unchanged.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "parallel/work_parts.h"
#include "puzzle/puzzle_geometry.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// The most pieces a packing has: every cell of the widest board a piece of its own.
inline constexpr std::size_t MaxPathPieces = MaxBoardCells;

// One piece on the path from the part's board down to the current one, as the search
// handed it over: a shifted mask on the ascending side, in the board's words only. The
// conversion to cells waits for a packing, since most paths end without one.
struct PathStep {
    std::array<std::uint64_t, MaxBoardWords> placed;
    std::int32_t type = 0;
};

// A piece of a complete packing, in unshifted cells of the board's width.
template <typename Board>
struct BasicPackedPiece {
    Board cells;
    std::int32_t type = 0;
};
using PackedPiece = BasicPackedPiece<BoardMask>;

// How one thread follows the search: the part's own pieces (its item and the split's
// steps), the pieces of the current path below them, and what it does with a packing.
struct alignas(CacheLine) PackingPath {
    std::array<PackedPiece, MaxPathPieces> prefix{};
    std::size_t prefix_count = 0;
    std::array<PathStep, MaxPathPieces> path{};
    std::size_t depth = 0;
    Direction direction = Direction::Descending;
    std::int32_t shift = ShiftOffset;
    int words = 1; // of the part's board

    // Starts following part, whose item is item (no cells when the item is the whole board)
    // of piece pivot.
    void begin(const WorkPart& part, const BoardMask& item, std::int32_t pivot);
    // What a path step's bit is less to be its cell: the shift on the ascending side.
    [[nodiscard]] int cell_shift() const {
        return direction == Direction::Ascending ? shift : 0;
    }
    // Every piece of the packing just completed, the part's own first, on the part's board;
    // returns how many.
    template <typename Board>
    std::size_t pieces(std::span<BasicPackedPiece<Board>, MaxPathPieces> out) const;
};
inline thread_local PackingPath Path;

// The sinks below follow the path the same way: going down costs a store for each word of
// the board and one for the type.
struct FollowPath {
    template <typename Table, typename Board>
    static void enter(Direction, const Table& table, const Board& placed) {
        PathStep& step = Path.path[Path.depth++];
        if constexpr (std::is_same_v<Board, CellSet>) {
            step.placed[0] = placed.bits();
        } else {
            for (std::size_t k = 0; k < placed.w.size(); ++k) step.placed[k] = placed.w[k];
        }
        step.type = table.type;
    }
    static void leave() { --Path.depth; }
};

// What one thread writes its packings with: the characters of each type's copies, the line
// to start from ('.' on cells outside the shape), and where the lines go.
struct alignas(CacheLine) LineWriter {
    std::span<const std::string> characters; // [type][copy]
    bool copies = false;                     // whether some type has more than one
    std::string blank;                       // one character a cell, then '\n'
    std::span<const int> file_cell;          // where each cell's character goes in a line
    std::string* out = nullptr;
    // When the search finds every packing (Burnside's lemma), only the least line of each
    // set of rotated copies is written, so that the list holds what the count counts.
    std::span<const CellImage> rotations;
    std::span<const TypeImage> type_images; // per rotation; none: every type onto itself
    std::string image;                      // scratch line for a rotated copy
};
inline thread_local LineWriter Writer;

// The recording sink: a separate instantiation from the counting one, so the counting search
// is not slowed. The letters are written only when a packing is complete.
struct RecordPackings : FollowPath {
    static void solution();
};

// Contract: item is the part's work item and pivot its piece (-1 when the item is the
// whole board); characters name each type's copies; blank is the line of a packing before
// the pieces are written; file_cell, a permutation of the cells, the place in the line of
// each cell's character. Appends every packing of the part to out, one line of one
// character a cell and a newline each, in search order, and returns how many. Copies of a
// type are written in the order of their lowest places in the line. With rotations (the
// group, the identity first), only the least line of each packing's rotated copies is
// written.
std::uint64_t record_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                          std::span<const std::string> characters, std::string_view blank,
                          std::span<const int> file_cell, std::string& out,
                          std::span<const CellImage> rotations = {},
                          std::span<const TypeImage> type_images = {});

// The packings that each rotation of a group leaves unchanged, counted per thread. Entry 0,
// the identity, is every packing.
struct alignas(CacheLine) FixedTally {
    std::array<std::uint64_t, puzzle::MaxGroupOrder> fixed{};
    std::span<const CellImage> rotations;
    std::span<const TypeImage> type_images;
};
inline thread_local FixedTally Fixed;

// A packing as the test for the rotations that fix it reads it: the piece that owns each
// cell, by its number in the packing (the part's own pieces first, then the path's), and
// each piece's type. The search keeps the owners as it goes down, one store for each cell
// of a piece: a cell holds the number of the last piece put on it, which is its owner once
// the board is full. Building them at each packing instead took four fifths of a count by
// Burnside's lemma (44 trominoes in 2 x 66). The cells are listed once a part, at its first
// packing, since every packing covers the same ones.
struct alignas(CacheLine) CellCover {
    std::array<std::uint16_t, MaxBoardCells> owner{};
    std::array<std::int32_t, MaxPathPieces> type{};
    std::array<std::uint16_t, MaxBoardCells> cell{};
    std::size_t cells = 0; // 0: not listed yet for this part
    // The piece each piece goes onto under the rotation being tested, where seen[] holds the
    // test's round: no clearing between tests.
    std::array<std::uint16_t, MaxPathPieces> onto{};
    std::array<std::uint32_t, MaxPathPieces> seen{};
    std::uint32_t round = 0;
};
inline thread_local CellCover Cover;

// The counting sink for Burnside's lemma: each packing is tested against every rotation.
struct CountFixedPackings : FollowPath {
    template <typename Table, typename Board>
    static void enter(Direction d, const Table& table, const Board& placed) {
        const auto of = static_cast<std::uint16_t>(Path.prefix_count + Path.depth);
        Cover.type[of] = table.type;
        const int base = -Path.cell_shift();
        const auto own = [of, base](std::uint64_t word, int at) {
            for (; word != 0; word &= word - 1)
                Cover.owner[static_cast<std::size_t>(at + base + std::countr_zero(word))] = of;
        };
        if constexpr (std::is_same_v<Board, CellSet>) {
            own(placed.bits(), 0);
        } else {
            for (std::size_t k = 0; k < placed.w.size(); ++k)
                own(placed.w[k], static_cast<int>(k) * WordBits);
        }
        FollowPath::enter(d, table, placed);
    }
    static void solution();
};

// Contract: as record_part, with rotations the puzzle's group, the identity first, and
// type_images where each takes each type (none: every type onto itself). Adds to fixed[g]
// the part's packings that element g leaves unchanged (fixed[0]: all of them).
void count_fixed_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                      std::span<const CellImage> rotations, std::span<const TypeImage> type_images,
                      std::span<std::uint64_t> fixed);

} // namespace cubepack
