// Recording a part's packings as lines: the characters of each piece's cells, and the least
// of a packing's rotated copies.
#include "recording/packing_recorder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <stdexcept>
#include <type_traits>

#include "recording/follow_path.h"
#include "workers/part_search.h"
#include "workers/worker.h"

namespace cubepack {

// The recording sink: a separate instantiation from the counting one, so the counting search
// is not slowed. The letters are written only when a packing is complete.
struct RecordPackings : FollowPath {
    static void solution();
};

namespace {

template <typename Board>
void mark_cells(char* row, const Board& cells, char c) {
    const std::span<const int> file_cell = ThisWorker.writer.file_cell;
    const auto mark = [&](int cell) {
        row[static_cast<std::size_t>(file_cell[static_cast<std::size_t>(cell)])] = c;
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
    const std::span<const int> file_cell = ThisWorker.writer.file_cell;
    const auto take = [&](int cell) {
        low = std::min(low, file_cell[static_cast<std::size_t>(cell)]);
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
    const LineWriter& writer = ThisWorker.writer;
    if (!writer.copies) {
        for (const BasicPackedPiece<Board>& p : pieces)
            mark_cells(row, p.cells, writer.characters[static_cast<std::size_t>(p.type)][0]);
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
        mark_cells(row, p.cells, writer.characters[t][next_copy[t]++]);
    }
}

// Whether some rotation turns the packing into one whose line comes first. The rotated
// copies' pieces are the worker's second scratch packing.
template <typename Board>
bool has_lesser_copy(std::span<const BasicPackedPiece<Board>> pieces, std::string_view line) {
    LineWriter& writer = ThisWorker.writer;
    PackingPieces<Board>& turned = ThisWorker.scratch.of<Board>(1);
    const std::string_view image(writer.image.data(), writer.blank.size());
    for (std::size_t g = 1; g < writer.rotations.size(); ++g) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            turned[i] = {rotate_cells(writer.rotations[g], pieces[i].cells),
                         writer.type_images.empty()
                             ? pieces[i].type
                             : writer.type_images[g][static_cast<std::size_t>(pieces[i].type)]};
        std::copy(writer.blank.begin(), writer.blank.end(), writer.image.begin());
        write_line<Board>(std::span(turned.data(), pieces.size()), writer.image.data());
        if (image < line) return true;
    }
    return false;
}

// The packing's pieces are the worker's first scratch packing.
template <typename Board>
void record_packing() {
    Worker& w = ThisWorker;
    PackingPieces<Board>& pieces = w.scratch.of<Board>(0);
    const std::span<BasicPackedPiece<Board>> packing(pieces.data(), w.path.pieces<Board>(pieces));
    std::string& out = *w.writer.out;
    const std::size_t at = out.size();
    out += w.writer.blank;
    write_line<Board>(packing, out.data() + at);
    if (!w.writer.rotations.empty() &&
        has_lesser_copy<Board>(packing, std::string_view(out).substr(at, w.writer.blank.size())))
        out.resize(at);
}

} // namespace

void RecordPackings::solution() {
    with_board(ThisWorker.path.words, [](auto board) { record_packing<decltype(board)>(); });
}

std::uint64_t record_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                          std::span<const std::string> characters, std::string_view blank,
                          std::span<const int> file_cell, std::string& out,
                          std::span<const CellImage> rotations,
                          std::span<const TypeImage> type_images) {
    LineWriter& writer = ThisWorker.writer;
    if (blank.size() > writer.image.size())
        throw std::length_error("a packing's line is longer than the widest board's");
    ThisWorker.path.begin(part, item, pivot);
    writer.file_cell = file_cell;
    writer.rotations = rotations;
    writer.type_images = type_images;
    writer.characters = characters;
    writer.copies = std::any_of(characters.begin(), characters.end(),
                                [](const std::string& c) { return c.size() > 1; });
    writer.blank = blank;
    writer.out = &out;
    const std::size_t before = out.size();
    search_part<RecordPackings>(part);
    writer.out = nullptr;
    return (out.size() - before) / blank.size();
}

} // namespace cubepack
