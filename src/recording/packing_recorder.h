// The searches that see whole packings: recording each as a line of piece characters, and
// counting the packings that a rotation leaves unchanged.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "split/work_part.h"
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
// each piece's type. The search of the packings one rotation keeps writes the owners as it
// goes down, one store for each cell of a piece: a cell holds the number of the last piece
// put on it, which is its owner while that piece is down. The one search of every packing
// writes them when a packing is complete, since most of its paths end without one. The
// cells are listed once a part, at its first packing: every packing covers the same ones.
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
    // For the search of the packings one rotation keeps (CountKeptPackings): the cells the
    // pieces cover now, and each piece's number of cells.
    std::array<std::uint64_t, MaxBoardWords> covered{};
    std::array<std::uint16_t, MaxPathPieces> size{};

    [[nodiscard]] bool is_covered(std::size_t c) const {
        return (covered[c / WordBits] >> (c % WordBits) & 1U) != 0;
    }
};
inline thread_local CellCover Cover;

// Calls f(cell) for each set bit of words, bit b of word k being the cell
// k * WordBits + b + base.
template <typename F>
[[gnu::always_inline]] inline void for_each_cell_of(std::span<const std::uint64_t> words,
                                                    int base, F&& f) {
    for (std::size_t k = 0; k < words.size(); ++k)
        for (std::uint64_t w = words[k]; w != 0; w &= w - 1)
            f(static_cast<std::size_t>(static_cast<int>(k) * WordBits + base +
                                       std::countr_zero(w)));
}

// Calls f(cell) for each cell of a piece as the search hands it over (less the shift of the
// ascending side), or as a path step holds it.
template <typename Board, typename F>
[[gnu::always_inline]] inline void for_each_placed_cell(const Board& placed, F&& f) {
    if constexpr (std::is_same_v<Board, CellSet>) {
        const std::uint64_t word = placed.bits();
        for_each_cell_of(std::span(&word, 1), -Path.cell_shift(), f);
    } else {
        for_each_cell_of(placed.w, -Path.cell_shift(), f);
    }
}
template <typename F>
[[gnu::always_inline]] inline void for_each_step_cell(const PathStep& step, F&& f) {
    for_each_cell_of(std::span(step.placed.data(), static_cast<std::size_t>(Path.words)),
                     -Path.cell_shift(), f);
}

// The counting sink for Burnside's lemma: each packing is tested against every rotation,
// its owners read off the path once it is complete.
struct CountFixedPackings : FollowPath {
    static void solution();
};

// The packings that one rotation keeps, as the search for them follows them (count_kept_part).
struct alignas(CacheLine) KeptTally {
    const CellImage* image = nullptr;   // the rotation
    const CellImage* inverse = nullptr; // and its inverse (image itself for a half turn)
    const TypeImage* types = nullptr;   // where it takes each type (none: each stays itself)
    // Bit t: type t has one copy, and the rotation takes it to itself, so that the image of
    // its piece must be that piece.
    std::uint64_t alone = 0;
    std::uint64_t packings = 0;
};
inline thread_local KeptTally Kept;

// The sink of the search for the packings that one rotation keeps. In such a packing the
// image of every piece is a piece, and so is its image under the inverse; so a piece whose
// image lies partly on the pieces above it, or partly on itself, and is not that piece, is
// in none of them, and the search does not go down with it. The test of each packing found
// is still the whole one (fixes): the refusals only spare the search. A search by the first
// empty cell sees the images of its early pieces late, on the far side of the box, and from
// there on it goes down almost only where the images are (dominoes in 3 x 22, one core:
// 0.35 s by the one search of every packing, each tested against the three other elements;
// 0.009 s by the plain count and three searches of the packings each keeps).
struct CountKeptPackings : FollowPath {
    template <typename Table, typename Board>
    static bool admits(Direction, const Table& table, const Board& placed) {
        const auto t = static_cast<unsigned>(table.type);
        if (t < 64 && (Kept.alone >> t & 1U) != 0) return image_is_itself(*Kept.image, placed);
        return image_admitted(*Kept.image, table.type, placed, true) &&
               (Kept.inverse == Kept.image ||
                image_admitted(*Kept.inverse, table.type, placed, false));
    }
    template <typename Table, typename Board>
    static void enter(Direction d, const Table& table, const Board& placed) {
        const auto of = static_cast<std::uint16_t>(Path.prefix_count + Path.depth);
        std::uint16_t cells = 0;
        for_each_placed_cell(placed, [of, &cells](std::size_t c) {
            Cover.owner[c] = of;
            Cover.covered[c / WordBits] |= std::uint64_t{1} << (c % WordBits);
            ++cells;
        });
        Cover.type[of] = table.type;
        Cover.size[of] = cells;
        FollowPath::enter(d, table, placed);
    }
    static void leave();
    static void solution();

  private:
    // Whether the piece's image lies off the pieces above it and off itself, or is one of
    // them exactly (of the type the rotation takes its own to, where types says).
    template <typename Board>
    static bool image_admitted(const CellImage& image, std::int32_t type, const Board& placed,
                               bool check_type) {
        std::size_t cells = 0;
        std::size_t on_pieces = 0;
        std::size_t on_itself = 0;
        std::uint16_t onto = 0;
        bool one = true;
        const int shift = Path.cell_shift();
        for_each_placed_cell(placed, [&](std::size_t c) {
            const std::size_t i = image[c];
            ++cells;
            if (Cover.is_covered(i)) {
                if (on_pieces++ == 0) onto = Cover.owner[i];
                one &= Cover.owner[i] == onto;
            } else if (is_placed_bit(placed, static_cast<int>(i) + shift)) {
                ++on_itself;
            }
        });
        if (on_pieces == 0) return on_itself == 0 || on_itself == cells;
        if (!one || on_pieces != cells || Cover.size[onto] != cells) return false;
        return !check_type ||
               Cover.type[onto] ==
                   (Kept.types == nullptr ? type : (*Kept.types)[static_cast<std::size_t>(type)]);
    }
    template <typename Board>
    static bool image_is_itself(const CellImage& image, const Board& placed) {
        const int shift = Path.cell_shift();
        bool itself = true;
        for_each_placed_cell(placed, [&](std::size_t c) {
            itself &= is_placed_bit(placed, static_cast<int>(image[c]) + shift);
        });
        return itself;
    }
    template <typename Board>
    static bool is_placed_bit(const Board& placed, int bit) {
        if constexpr (std::is_same_v<Board, CellSet>)
            return bit < WordBits && (placed.bits() >> bit & 1U) != 0;
        else
            return placed.test(bit);
    }
};

// Contract: as count_fixed_part, for the one rotation image of the group, inverse its
// inverse, types where it takes each type (nullptr: each stays itself) and alone the types
// of one copy that it takes to themselves (bit t, types below 64). Returns the part's
// packings that the rotation leaves unchanged.
std::uint64_t count_kept_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                              const CellImage& image, const CellImage& inverse,
                              const TypeImage* types, std::uint64_t alone);

// Contract: as record_part, with rotations the puzzle's group, the identity first, and
// type_images where each takes each type (none: every type onto itself). Adds to fixed[g]
// the part's packings that element g leaves unchanged (fixed[0]: all of them).
void count_fixed_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                      std::span<const CellImage> rotations, std::span<const TypeImage> type_images,
                      std::span<std::uint64_t> fixed);

} // namespace cubepack
