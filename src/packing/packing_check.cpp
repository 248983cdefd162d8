// The checker: counts each piece's cells, then matches its anchored shape against its rotations.
#include "packing/packing_check.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "packing/piece_shapes.h"

namespace cubepack::packing {
namespace {

using PieceCells = std::array<std::vector<int>, PieceCount>;

std::string letter(int piece) {
    return std::string(1, piece_letter(piece));
}

// Goes through the pieces rather than the cells, so a piece that is absent altogether is reported
// too, as covering 0 cells. All mismatches are joined into one message, with the introduction
// before the first and "; " before the others; an empty string means that all counts agree.
std::string count_problems(const PieceCells& cells) {
    std::string text;
    for (int k = 0; k < PieceCount; ++k) {
        const std::size_t have = cells[static_cast<std::size_t>(k)].size();
        const int need = piece_shapes(k).cubes;
        if (have == static_cast<std::size_t>(need)) continue;
        text += text.empty() ? "cell counts do not match the pieces: " : "; ";
        text += letter(k) + " covers " + std::to_string(have) + " cells but has " +
                std::to_string(need) + " cubes";
    }
    return text;
}

std::string cell_list(const std::vector<int>& cells) {
    std::string text;
    for (int c : cells) {
        if (!text.empty()) text += ',';
        text += std::to_string(c);
    }
    return text;
}

std::vector<Point> points_of(std::uint64_t cells) {
    std::vector<Point> points;
    // Turns a cell number back into coordinates: x is the place in its row, y the row within its
    // layer, z the layer. Bits at CellCount and above are not looked at.
    for (int c = 0; c < CellCount; ++c)
        if ((cells >> c & 1U) != 0)
            points.push_back({c % RowCells, c / RowCells % BoxY, c / LayerCells});
    return points;
}

// No shape at all counts as not found, so callers can pass the result of anchored_shape on
// unchecked.
bool holds(const std::vector<ShapeMask>& list, std::optional<ShapeMask> shape) {
    return shape && std::find(list.begin(), list.end(), *shape) != list.end();
}

std::uint64_t mask_of(const std::vector<int>& cells) {
    std::uint64_t mask = 0;
    // The 1 must be 64 bits wide before the shift, as cell numbers go past 31 and shifting a
    // 32-bit int that far is undefined.
    for (int c : cells) mask |= std::uint64_t{1} << c;
    return mask;
}

std::string shape_problem(int piece, const std::vector<int>& cells) {
    const std::uint64_t mask = mask_of(cells);
    if (is_placement_of(piece, mask)) return {};
    const std::string name = letter(piece);
    const std::string where = "piece " + name + " (cells " + cell_list(cells) + ")";
    // Reached only once the rotations have failed to match, so a piece that equals its own mirror
    // image is never reported as mirrored.
    if (holds(piece_shapes(piece).mirror_images, anchored_shape(points_of(mask))))
        return where + " is a mirror image of " + name + ", which no turn of it gives";
    return where + " is not " + name + " turned any way";
}

} // namespace

// Box cells are anchored the same way as the catalogue shapes, so an equal mask is a
// rotation of the piece moved to where these cells lie, and every such move stays inside.
bool is_placement_of(int piece, std::uint64_t cells) {
    // The range test comes first because piece indexes the catalogue below. Bits outside the box
    // are refused here, since points_of would skip them and the rest could still match.
    if (piece < 0 || piece >= PieceCount || (cells & ~FullBoxBits) != 0) return false;
    return holds(piece_shapes(piece).rotations, anchored_shape(points_of(cells)));
}

std::string check_packing(const Packing& packing) {
    PieceCells cells;
    // Each cell holds one piece number, so pieces cannot overlap, and walking upwards leaves every
    // list in ascending order for the messages.
    for (std::size_t c = 0; c < packing.pieces.size(); ++c) {
        // Only a Packing built by hand can hold this; parse_packing never makes one.
        if (packing.pieces[c] >= PieceCount) return "cell " + std::to_string(c) + " holds no piece";
        cells[packing.pieces[c]].push_back(static_cast<int>(c));
    }
    // Shapes are compared only when all counts agree, so a shape message always concerns a piece
    // with the right number of cells.
    if (std::string counts = count_problems(cells); !counts.empty()) return counts;

    std::string first;
    int more = 0;
    for (int k = 0; k < PieceCount; ++k) {
        std::string problem = shape_problem(k, cells[static_cast<std::size_t>(k)]);
        if (problem.empty()) continue;
        if (first.empty())
            first = std::move(problem);
        else
            ++more;
    }
    // Only the first misshapen piece is described in full: with three of them, the message ends in
    // "(and 2 more pieces misshapen)".
    if (more > 0)
        first += " (and " + std::to_string(more) + (more == 1 ? " more piece" : " more pieces") +
                 " misshapen)";
    return first;
}

TextReading read_packing_line(std::string_view line) {
    TextReading reading = parse_packing(line);
    // A line that fails to parse keeps the parser's message, and its packing is not checked.
    if (reading.ok()) reading.problem = check_packing(reading.packing);
    return reading;
}

} // namespace cubepack::packing
