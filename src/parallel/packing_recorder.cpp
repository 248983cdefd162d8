// Following a part's search to its packings: the lines they are written as, and their symmetries.
#include "parallel/packing_recorder.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace cubepack {

// Loads the part's own pieces into the thread-local Path. It must run on the searching thread
// before search_part, because the search's enter and leave only push and pop below this prefix,
// and pieces() reads the direction and shift set here.
void PackingPath::begin(const WorkPart& part, CellSet item, std::int32_t pivot) {
    prefix_count = 0;
    // With a negative pivot the item is not a piece, so the prefix holds the split's steps alone;
    // with pivot 3 and two steps, prefix_count ends at 3.
    if (pivot >= 0) prefix[prefix_count++] = {item, pivot};
    for (std::int32_t s = 0; s < part.step_count; ++s) {
        const PlacedPiece& step = part.steps[static_cast<std::size_t>(s)];
        prefix[prefix_count++] = {step.cells, step.piece};
    }
    depth = 0;
    direction = part.direction;
    shift = part.shift;
}

// Prefix pieces are already plain cells, while path entries are still shifted masks and are
// converted here. Entries of out from the returned count on are left untouched.
std::size_t PackingPath::pieces(std::span<PackedPiece, MaxPathPieces> out) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < prefix_count; ++i) out[n++] = prefix[i];
    for (std::size_t i = 0; i < depth; ++i)
        out[n++] = {unshifted_cells(direction, path[i].placed, shift), path[i].table->type};
    return n;
}

namespace {

void mark_cells(char* row, CellSet cells, char c) {
    // Each round clears the lowest set bit: 0b1010 gives cell 1, then 0b1000 gives cell 3, then
    // the loop ends.
    for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1)
        row[static_cast<std::size_t>(
            Writer.file_cell[static_cast<std::size_t>(std::countr_zero(b))])] = c;
}

// The lowest place in the line of the piece's cells.
int lowest_place(CellSet cells) {
    // Stays INT_MAX for a piece without cells, which would then sort last.
    int low = INT_MAX;
    for (std::uint64_t b = cells.bits(); b != 0; b &= b - 1)
        low = std::min(low, Writer.file_cell[static_cast<std::size_t>(std::countr_zero(b))]);
    return low;
}

// Writes the line of a packing into row, which holds the blank line.
void write_line(std::span<PackedPiece> pieces, char* row) {
    // With one character per type the order of writing cannot change the line, so the sort is
    // skipped.
    if (!Writer.copies) {
        for (const PackedPiece& p : pieces)
            mark_cells(row, p.cells, Writer.characters[static_cast<std::size_t>(p.type)][0]);
        return;
    }
    // Copies are numbered in the order of their lowest places in the line, so that a packing
    // has one line however the search came to it.
    std::sort(pieces.begin(), pieces.end(), [](const PackedPiece& a, const PackedPiece& b) {
        return lowest_place(a.cells) < lowest_place(b.cells);
    });
    // Counts the copies used so far by type: if a type's characters are "AB", its piece with
    // lowest place 0 gets A and the one with lowest place 5 gets B. Each type needs at least as
    // many characters as it has pieces in the packing.
    std::array<std::uint8_t, MaxPathPieces> next_copy{};
    for (const PackedPiece& p : pieces) {
        const auto t = static_cast<std::size_t>(p.type);
        mark_cells(row, p.cells, Writer.characters[t][next_copy[t]++]);
    }
}

// Whether some rotation turns the packing into one whose line comes first.
bool has_lesser_copy(std::span<const PackedPiece> pieces, std::string_view line) {
    std::array<PackedPiece, MaxPathPieces> turned;
    for (std::size_t g = 1; g < Writer.rotations.size(); ++g) {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            turned[i] = {rotate_cells(Writer.rotations[g], pieces[i].cells), pieces[i].type};
        // Starts again from the blank, since write_line touches only the cells that pieces cover.
        Writer.image.assign(Writer.blank);
        write_line(std::span(turned.data(), pieces.size()), Writer.image.data());
        // Strictly less, so a rotation that maps the packing onto itself gives an equal line and
        // does not drop it.
        if (std::string_view(Writer.image) < line) return true;
    }
    return false;
}

} // namespace

// Writes the line straight onto the end of the output and cuts it off again if a rotated copy
// comes first. The comparison uses Writer.image as scratch, so the view into out stays valid
// meanwhile.
void RecordPackings::solution() {
    std::array<PackedPiece, MaxPathPieces> pieces;
    const std::span<PackedPiece> packing(pieces.data(), Path.pieces(pieces));
    std::string& out = *Writer.out;
    const std::size_t at = out.size();
    out += Writer.blank;
    write_line(packing, out.data() + at);
    if (!Writer.rotations.empty() &&
        has_lesser_copy(packing, std::string_view(out).substr(at, Writer.blank.size())))
        out.resize(at);
}

std::uint64_t record_part(const WorkPart& part, CellSet item, std::int32_t pivot,
                          std::span<const std::string> characters, std::string_view blank,
                          std::span<const int> file_cell, std::string& out,
                          std::span<const CellImage> rotations) {
    Path.begin(part, item, pivot);
    Writer.file_cell = file_cell;
    Writer.rotations = rotations;
    Writer.characters = characters;
    Writer.copies = std::any_of(characters.begin(), characters.end(),
                                [](const std::string& c) { return c.size() > 1; });
    Writer.blank.assign(blank);
    Writer.out = &out;
    const std::size_t before = out.size();
    search_part<RecordPackings>(part);
    Writer.out = nullptr;
    // Counts by growth, so dropped lines are left out: a blank of 61 characters and 183 added give
    // 3. The blank must not be empty.
    return (out.size() - before) / blank.size();
}

// Pieces may trade places: two of one type swapped by a half turn still leave the packing fixed,
// but a piece landing on another type's cells does not.
bool is_fixed_by(const CellImage& rotation, std::span<const PackedPiece> pieces) {
    for (const PackedPiece& p : pieces) {
        const CellSet image = rotate_cells(rotation, p.cells);
        const auto same = [&](const PackedPiece& q) { return q.cells == image && q.type == p.type; };
        if (std::none_of(pieces.begin(), pieces.end(), same)) return false;
    }
    return true;
}

void CountFixedPackings::solution() {
    std::array<PackedPiece, MaxPathPieces> pieces;
    const std::size_t n = Path.pieces(pieces);
    const std::span<const PackedPiece> packing(pieces.data(), n);
    ++Fixed.fixed[0];
    for (std::size_t g = 1; g < Fixed.rotations.size(); ++g)
        if (is_fixed_by(Fixed.rotations[g], packing)) ++Fixed.fixed[g];
}

void count_fixed_part(const WorkPart& part, CellSet item, std::int32_t pivot,
                      std::span<const CellImage> rotations, std::span<std::uint64_t> fixed) {
    Path.begin(part, item, pivot);
    Fixed.fixed.fill(0);
    Fixed.rotations = rotations;
    search_part<CountFixedPackings>(part);
    // Adds to the caller's figures rather than replacing them, so the caller must zero them before
    // the first part.
    for (std::size_t g = 0; g < rotations.size() && g < fixed.size(); ++g) fixed[g] += Fixed.fixed[g];
}

} // namespace cubepack
