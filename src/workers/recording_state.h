// What the searches that see whole packings keep in each worker: the line a packing is
// written as, Burnside's fixed counts, the cells' owners, and the tally of the kept search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "search/solution_counter.h"
#include "tables/puzzle_tables.h"
#include "workers/packing_path.h"

namespace cubepack {

// The most elements a puzzle's counting group has: the cube's 48 orthogonal maps, which
// puzzle::MaxGroupOrder counts in a room above this one (recording/fixed_counts.cpp checks
// that the two agree).
inline constexpr std::size_t MaxGroupElements = 48;

// What one thread writes its packings with: the characters of each type's copies, the line
// to start from ('.' on cells outside the shape), and where the lines go, all of them the
// caller's for one part (record_part).
struct alignas(CacheLine) LineWriter {
    std::span<const std::string> characters; // [type][copy]
    bool copies = false;                     // whether some type has more than one
    std::string_view blank;                  // one character a cell, then '\n'
    std::span<const int> file_cell;          // where each cell's character goes in a line
    std::string* out = nullptr;
    // When the search finds every packing (Burnside's lemma), only the least line of each
    // set of rotated copies is written, so that the list holds what the count counts.
    std::span<const CellImage> rotations;
    std::span<const TypeImage> type_images; // per rotation; none: every type onto itself
    std::array<char, MaxBoardCells + 1> image{}; // scratch line for a rotated copy
};

// The pieces of two packings, on a board of each width, kept from one packing to the next:
// the widest packing's pieces are a few tens of kilobytes, too many to clear for every
// packing. The recording of lines keeps a packing in the first and a rotated copy of it in
// the second (recording/packing_recorder.cpp).
template <typename Board>
using PackingPieces = std::array<BasicPackedPiece<Board>, MaxPathPieces>;
template <typename Widths>
struct PiecesByWidth;
template <typename... Boards>
struct PiecesByWidth<TypeList<Boards...>> {
    using type = std::tuple<std::array<PackingPieces<Boards>, 2>...>;
};
struct PieceScratch {
    PiecesByWidth<BoardWidths>::type by_width;

    template <typename Board>
    PackingPieces<Board>& of(std::size_t which) {
        return std::get<std::array<PackingPieces<Board>, 2>>(by_width)[which];
    }
};

// The packings that each rotation of a group leaves unchanged, counted per thread. Entry 0,
// the identity, is every packing.
struct alignas(CacheLine) FixedTally {
    std::array<std::uint64_t, MaxGroupElements> fixed{};
    std::span<const CellImage> rotations;
    std::span<const TypeImage> type_images;
};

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

} // namespace cubepack
