// The search of the packings one rotation keeps, which goes down only where the pieces'
// images can be pieces.
#include "recording/kept_search.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "recording/cell_cover.h"
#include "recording/follow_path.h"
#include "workers/part_search.h"
#include "workers/worker.h"

namespace cubepack {

// The sink of the search for the packings that one rotation keeps. In such a packing the
// image of every piece is a piece, and so is its image under the inverse; so a piece whose
// image lies partly on the pieces above it, or partly on itself, and is not that piece, is
// in none of them, and the search does not go down with it. The test of each packing found
// is still the whole one (fixes): the refusals only spare the search. A search by the first
// empty cell sees the images of its early pieces late, on the far side of the box, and from
// there on it goes down almost only where the images are: a count of the dominoes in 3 x 22
// by the plain count and three searches of the packings each element keeps takes a small
// part of the time of one search of every packing, each tested against the three others.
//
// admits and enter run at every placement the search tries and puts down, so they are
// always inlined: in a file that holds only this search, the compiler's budget for the
// growth of a file would otherwise leave them as calls.
struct CountKeptPackings : FollowPath {
    template <typename Table, typename Board>
    [[gnu::always_inline]] static bool admits(Direction, const Table& table, const Board& placed) {
        const auto t = static_cast<unsigned>(table.type);
        if (t < 64 && (ThisWorker.kept.alone >> t & 1U) != 0)
            return image_is_itself(*ThisWorker.kept.image, placed);
        return image_admitted(*ThisWorker.kept.image, table.type, placed, true) &&
               (ThisWorker.kept.inverse == ThisWorker.kept.image ||
                image_admitted(*ThisWorker.kept.inverse, table.type, placed, false));
    }
    template <typename Table, typename Board>
    [[gnu::always_inline]] static void enter(Direction d, const Table& table, const Board& placed) {
        const auto of = static_cast<std::uint16_t>(ThisWorker.path.prefix_count +
                                                   ThisWorker.path.depth);
        std::uint16_t cells = 0;
        for_each_placed_cell(placed, [of, &cells](std::size_t c) {
            ThisWorker.cover.owner[c] = of;
            ThisWorker.cover.covered[c / WordBits] |= std::uint64_t{1} << (c % WordBits);
            ++cells;
        });
        ThisWorker.cover.type[of] = table.type;
        ThisWorker.cover.size[of] = cells;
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
        const CellCover& cover = ThisWorker.cover;
        std::size_t cells = 0;
        std::size_t on_pieces = 0;
        std::size_t on_itself = 0;
        std::uint16_t onto = 0;
        bool one = true;
        const int shift = ThisWorker.path.cell_shift();
        for_each_placed_cell(placed, [&](std::size_t c) {
            const std::size_t i = image[c];
            ++cells;
            if (cover.is_covered(i)) {
                if (on_pieces++ == 0) onto = cover.owner[i];
                one &= cover.owner[i] == onto;
            } else if (is_placed_bit(placed, static_cast<int>(i) + shift)) {
                ++on_itself;
            }
        });
        if (on_pieces == 0) return on_itself == 0 || on_itself == cells;
        if (!one || on_pieces != cells || cover.size[onto] != cells) return false;
        const TypeImage* types = ThisWorker.kept.types;
        return !check_type ||
               cover.type[onto] == (types == nullptr ? type : (*types)[static_cast<std::size_t>(type)]);
    }
    template <typename Board>
    static bool image_is_itself(const CellImage& image, const Board& placed) {
        const int shift = ThisWorker.path.cell_shift();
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

void CountKeptPackings::leave() {
    const PackingPath& path = ThisWorker.path;
    CellCover& cover = ThisWorker.cover;
    for_each_step_cell(path.path[path.depth - 1], [&cover](std::size_t c) {
        cover.covered[c / WordBits] &= ~(std::uint64_t{1} << (c % WordBits));
    });
    FollowPath::leave();
}

void CountKeptPackings::solution() {
    if (ThisWorker.cover.cells == 0) list_covered_cells();
    KeptTally& kept = ThisWorker.kept;
    if (fixes(*kept.image, kept.types)) ++kept.packings;
}

std::uint64_t count_kept_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                              const CellImage& image, const CellImage& inverse,
                              const TypeImage* types, std::uint64_t alone) {
    const PackingPath& path = ThisWorker.path;
    CellCover& cover = ThisWorker.cover;
    KeptTally& kept = ThisWorker.kept;
    ThisWorker.path.begin(part, item, pivot);
    begin_cover();
    cover.covered.fill(0);
    for (std::size_t i = 0; i < path.prefix_count; ++i) {
        std::uint16_t cells = 0;
        for (std::size_t k = 0; k < path.prefix[i].cells.w.size(); ++k) {
            cover.covered[k] |= path.prefix[i].cells.w[k];
            cells = static_cast<std::uint16_t>(cells + std::popcount(path.prefix[i].cells.w[k]));
        }
        cover.size[i] = cells;
    }
    kept.image = &image;
    kept.inverse = &inverse;
    kept.types = types;
    kept.alone = alone;
    kept.packings = 0;
    search_part<CountKeptPackings>(part);
    return kept.packings;
}

} // namespace cubepack
