// Following a part's search to its packings: the lines they are written as, and their symmetries.
#include "recording/packing_recorder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <type_traits>
#include <variant>

#include "workers/part_search.h"

namespace cubepack {

void PackingPath::begin(const WorkPart& part, const BoardMask& item, std::int32_t pivot) {
    prefix_count = 0;
    if (pivot >= 0) prefix[prefix_count++] = {item, pivot};
    prefix_count += static_cast<std::size_t>(part.step_count);
    std::size_t at = prefix_count; // the steps come last first
    for_each_step(part, [&](const SplitStep& step) { prefix[--at] = {step.cells, step.piece}; });
    depth = 0;
    direction = part.direction;
    shift = part.shift;
    words = std::visit(
        [](auto node) { return BoardTraits<BoardOf<decltype(node)>>::Words; },
        part.node);
}

template <typename Board>
std::size_t PackingPath::pieces(std::span<BasicPackedPiece<Board>, MaxPathPieces> out) const {
    using Traits = BoardTraits<Board>;
    std::size_t n = 0;
    for (std::size_t i = 0; i < prefix_count; ++i)
        out[n++] = {Traits::from_mask(prefix[i].cells), prefix[i].type};
    for (std::size_t i = 0; i < depth; ++i) {
        Board placed;
        if constexpr (std::is_same_v<Board, CellSet>)
            placed = CellSet::from_bits(path[i].placed[0]);
        else
            std::copy_n(path[i].placed.begin(), placed.w.size(), placed.w.begin());
        out[n++] = {direction == Direction::Ascending ? Traits::down(placed, shift) : placed,
                    path[i].type};
    }
    return n;
}

namespace {

template <typename Board>
void mark_cells(char* row, const Board& cells, char c) {
    const auto mark = [&](int cell) {
        row[static_cast<std::size_t>(Writer.file_cell[static_cast<std::size_t>(cell)])] = c;
    };
    if constexpr (std::is_same_v<Board, CellSet>) {
        for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1) mark(std::countr_zero(b));
    } else {
        cells.for_each(mark);
    }
}

// The lowest place in the line of the piece's cells.
template <typename Board>
int lowest_place(const Board& cells) {
    int low = INT_MAX;
    const auto take = [&](int cell) {
        low = std::min(low, Writer.file_cell[static_cast<std::size_t>(cell)]);
    };
    if constexpr (std::is_same_v<Board, CellSet>) {
        for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1) take(std::countr_zero(b));
    } else {
        cells.for_each(take);
    }
    return low;
}

// Writes the line of a packing into row, which holds the blank line.
template <typename Board>
void write_line(std::span<BasicPackedPiece<Board>> pieces, char* row) {
    if (!Writer.copies) {
        for (const BasicPackedPiece<Board>& p : pieces)
            mark_cells(row, p.cells, Writer.characters[static_cast<std::size_t>(p.type)][0]);
        return;
    }
    // Copies are numbered in the order of their lowest places in the line, so that a packing
    // has one line however the search came to it.
    std::sort(pieces.begin(), pieces.end(),
              [](const BasicPackedPiece<Board>& a, const BasicPackedPiece<Board>& b) {
                  return lowest_place(a.cells) < lowest_place(b.cells);
              });
    std::array<std::uint16_t, MaxPathPieces> next_copy{};
    for (const BasicPackedPiece<Board>& p : pieces) {
        const auto t = static_cast<std::size_t>(p.type);
        mark_cells(row, p.cells, Writer.characters[t][next_copy[t]++]);
    }
}

// Pieces of one packing, kept from one packing to the next: the widest packing's pieces are
// a few tens of kilobytes, too many to clear for every packing.
template <typename Board>
std::array<BasicPackedPiece<Board>, MaxPathPieces>& piece_scratch(int which) {
    static thread_local std::array<std::array<BasicPackedPiece<Board>, MaxPathPieces>, 2> s;
    return s[static_cast<std::size_t>(which)];
}

// Whether some rotation turns the packing into one whose line comes first.
template <typename Board>
bool has_lesser_copy(std::span<const BasicPackedPiece<Board>> pieces, std::string_view line) {
    std::array<BasicPackedPiece<Board>, MaxPathPieces>& turned = piece_scratch<Board>(1);
    for (std::size_t g = 1; g < Writer.rotations.size(); ++g) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            turned[i] = {rotate_cells(Writer.rotations[g], pieces[i].cells),
                         Writer.type_images.empty()
                             ? pieces[i].type
                             : Writer.type_images[g][static_cast<std::size_t>(pieces[i].type)]};
        Writer.image.assign(Writer.blank);
        write_line<Board>(std::span(turned.data(), pieces.size()), Writer.image.data());
        if (std::string_view(Writer.image) < line) return true;
    }
    return false;
}

template <typename Board>
void record_packing() {
    std::array<BasicPackedPiece<Board>, MaxPathPieces>& pieces = piece_scratch<Board>(0);
    const std::span<BasicPackedPiece<Board>> packing(pieces.data(), Path.pieces<Board>(pieces));
    std::string& out = *Writer.out;
    const std::size_t at = out.size();
    out += Writer.blank;
    write_line<Board>(packing, out.data() + at);
    if (!Writer.rotations.empty() &&
        has_lesser_copy<Board>(packing, std::string_view(out).substr(at, Writer.blank.size())))
        out.resize(at);
}

// The part's own pieces, once for the part: their cells' owners and their types. The
// covered cells are listed again at the part's first packing.
void begin_cover() {
    for (std::size_t i = 0; i < Path.prefix_count; ++i) {
        const auto of = static_cast<std::uint16_t>(i);
        Cover.type[i] = Path.prefix[i].type;
        for_each_cell_of(Path.prefix[i].cells.w, 0, [of](std::size_t c) { Cover.owner[c] = of; });
    }
    Cover.cells = 0;
}

// Lists the cells that every packing of the part covers, from the first packing, read off
// the path.
void list_covered_cells() {
    std::size_t n = 0;
    const auto add = [&n](std::size_t c) { Cover.cell[n++] = static_cast<std::uint16_t>(c); };
    for (std::size_t i = 0; i < Path.prefix_count; ++i)
        for_each_cell_of(Path.prefix[i].cells.w, 0, add);
    for (std::size_t i = 0; i < Path.depth; ++i) for_each_step_cell(Path.path[i], add);
    Cover.cells = n;
}

// Whether the rotation maps the packing onto itself: every piece onto a piece of the type it
// takes the piece's type to. The first cell of a piece met names the piece it must go onto,
// and the images of its other cells must lie in that piece too: one look per cell, and most
// packings are refused within the first few. A piece onto a piece of the type it must go
// to is onto one as large, so no two pieces go onto one and the map is onto.
bool fixes(const CellImage& rotation, const TypeImage* types) {
    CellCover& p = Cover;
    if (++p.round == 0) { // the marks of 2^32 tests ago would read as this test's
        p.seen.fill(0);
        p.round = 1;
    }
    for (std::size_t k = 0; k < p.cells; ++k) {
        const std::uint16_t c = p.cell[k];
        const std::uint16_t from = p.owner[c];
        const std::uint16_t d = p.owner[rotation[c]];
        if (p.seen[from] != p.round) {
            p.seen[from] = p.round;
            const std::int32_t t = p.type[from];
            if (p.type[d] != (types == nullptr ? t : (*types)[static_cast<std::size_t>(t)]))
                return false;
            p.onto[from] = d;
        } else if (p.onto[from] != d) {
            return false;
        }
    }
    return true;
}

// The owners and types of the path's pieces, once a packing is complete.
void owners_of_path() {
    for (std::size_t i = 0; i < Path.depth; ++i) {
        const auto of = static_cast<std::uint16_t>(Path.prefix_count + i);
        Cover.type[of] = Path.path[i].type;
        for_each_step_cell(Path.path[i], [of](std::size_t c) { Cover.owner[c] = of; });
    }
}

void count_fixed_packing() {
    ++Fixed.fixed[0];
    if (Fixed.rotations.size() < 2) return;
    if (Cover.cells == 0) list_covered_cells();
    owners_of_path();
    for (std::size_t g = 1; g < Fixed.rotations.size(); ++g)
        if (fixes(Fixed.rotations[g], Fixed.type_images.empty() ? nullptr : &Fixed.type_images[g]))
            ++Fixed.fixed[g];
}

} // namespace

void RecordPackings::solution() {
    with_board(Path.words, [](auto board) { record_packing<decltype(board)>(); });
}

std::uint64_t record_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                          std::span<const std::string> characters, std::string_view blank,
                          std::span<const int> file_cell, std::string& out,
                          std::span<const CellImage> rotations,
                          std::span<const TypeImage> type_images) {
    Path.begin(part, item, pivot);
    Writer.file_cell = file_cell;
    Writer.rotations = rotations;
    Writer.type_images = type_images;
    Writer.characters = characters;
    Writer.copies = std::any_of(characters.begin(), characters.end(),
                                [](const std::string& c) { return c.size() > 1; });
    Writer.blank.assign(blank);
    Writer.out = &out;
    const std::size_t before = out.size();
    search_part<RecordPackings>(part);
    Writer.out = nullptr;
    return (out.size() - before) / blank.size();
}

void CountFixedPackings::solution() {
    count_fixed_packing();
}

void CountKeptPackings::leave() {
    for_each_step_cell(Path.path[Path.depth - 1], [](std::size_t c) {
        Cover.covered[c / WordBits] &= ~(std::uint64_t{1} << (c % WordBits));
    });
    FollowPath::leave();
}

void CountKeptPackings::solution() {
    if (Cover.cells == 0) list_covered_cells();
    if (fixes(*Kept.image, Kept.types)) ++Kept.packings;
}

std::uint64_t count_kept_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                              const CellImage& image, const CellImage& inverse,
                              const TypeImage* types, std::uint64_t alone) {
    Path.begin(part, item, pivot);
    begin_cover();
    Cover.covered.fill(0);
    for (std::size_t i = 0; i < Path.prefix_count; ++i) {
        std::uint16_t cells = 0;
        for (std::size_t k = 0; k < Path.prefix[i].cells.w.size(); ++k) {
            Cover.covered[k] |= Path.prefix[i].cells.w[k];
            cells = static_cast<std::uint16_t>(cells + std::popcount(Path.prefix[i].cells.w[k]));
        }
        Cover.size[i] = cells;
    }
    Kept.image = &image;
    Kept.inverse = &inverse;
    Kept.types = types;
    Kept.alone = alone;
    Kept.packings = 0;
    search_part<CountKeptPackings>(part);
    return Kept.packings;
}

void count_fixed_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                      std::span<const CellImage> rotations,
                      std::span<const TypeImage> type_images, std::span<std::uint64_t> fixed) {
    Path.begin(part, item, pivot);
    begin_cover();
    Fixed.fixed.fill(0);
    Fixed.rotations = rotations;
    Fixed.type_images = type_images;
    search_part<CountFixedPackings>(part);
    for (std::size_t g = 0; g < rotations.size() && g < fixed.size(); ++g) fixed[g] += Fixed.fixed[g];
}

} // namespace cubepack
