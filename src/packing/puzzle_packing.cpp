// Reading a puzzle's packings: one pass over the bytes into copy masks, then counts, shapes and
// the order of copies, each problem named with where it is.
#include "packing/puzzle_packing.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>

#include "puzzle/piece_characters.h"

namespace cubepack::packing {
namespace {

using puzzle::CellMask;
using puzzle::Cube;

// Reads a puzzle's packing from a line of text, says what is wrong with it, and turns packings
// about the box. The PuzzleRules constructor prepares the tables: the copy for each character, the
// first copy of each type and the sorted placements of each type. read_line uses them in stages,
// bytes, length, cell counts, shapes and order of copies, and goes no further than the first stage
// that finds a problem. format writes the text again; rotate moves the copies by a rotation of the
// group and lets renumber restore the order that read_line asks for.
std::string cell_list(const CellMask& cells) {
    std::string text;
    cells.for_each([&](int c) {
        if (!text.empty()) text += ',';
        text += std::to_string(c);
    });
    return text;
}

std::vector<Cube> cubes_of(const puzzle::BoxSize& box, const CellMask& cells) {
    std::vector<Cube> cubes;
    cells.for_each([&](int c) { cubes.push_back(box.cube(c)); });
    return cubes;
}

} // namespace

// Sorting and dropping repeats first makes each run of consecutive characters stand together.
// "ABDEFX" becomes "A, B, D to F or X": a run of three or more is shortened, while two neighbours
// are listed singly.
std::string describe_characters(std::string_view characters) {
    std::string sorted(characters);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::string> items;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[j - 1] + 1) ++j;
        if (j - i >= 3) {
            items.push_back(std::string(1, sorted[i]) + " to " + sorted[j - 1]);
        } else {
            for (std::size_t k = i; k < j; ++k) items.emplace_back(1, sorted[k]);
        }
        i = j;
    }
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

PuzzleRules::PuzzleRules(const puzzle::Puzzle& puzzle)
    : puzzle_(puzzle), cells_(puzzle.box.cells()), group_(puzzle::rotation_group(puzzle)) {
    // Every byte starts as unknown; the loop below then enters the characters in use, so one
    // lookup both checks a byte and finds its copy.
    copy_of_.fill(OutsideCell);
    const std::vector<std::string> characters = puzzle::piece_characters(puzzle);
    std::string all;
    for (std::size_t t = 0; t < puzzle.pieces.size(); ++t) {
        // The copies of a type get consecutive numbers. Types with 1, 3 and 2 copies start at 0, 1
        // and 4, and copy i of type t is first_copy_[t] + i, which order_problem, renumber and
        // rotate count on.
        first_copy_.push_back(static_cast<std::uint8_t>(copies_.size()));
        for (std::size_t i = 0; i < characters[t].size(); ++i) {
            const char c = characters[t][i];
            copy_of_[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(copies_.size());
            copies_.push_back({c, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i)});
            all += c;
        }
        std::vector<CellMask> list = puzzle::type_placements(puzzle, static_cast<int>(t));
        // read_line searches this list by halves, so it must be sorted with the same comparison.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        placements_.push_back(std::move(list));
    }
    const bool letters = std::all_of(all.begin(), all.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0;
    });
    expected_ =
        std::string(letters ? "a piece letter " : "a piece character ") + describe_characters(all);
    // Where the target leaves part of the box empty the line also holds '.', so its length cannot
    // be given in letters.
    unit_ = letters && puzzle.fills_box() ? "letters" : "characters";
}

PuzzleReading PuzzleRules::read_line(std::string_view line) const {
    PuzzleReading out;
    if (line.empty()) {
        out.problem = "empty line";
        return out;
    }
    const auto cells = static_cast<std::size_t>(cells_);
    // One mask per copy, filled in the same pass that checks the bytes; the later stages work on
    // these masks and not on the text.
    std::array<CellMask, puzzle::MaxPieces> masks{};
    bool bad_byte = line.size() > cells; // bytes past the box are looked at below
    for (std::size_t i = 0; i < line.size() && i < cells; ++i) {
        const char c = line[i];
        const std::uint8_t k = copy_of_[static_cast<unsigned char>(c)];
        if (!puzzle_.target.test(static_cast<int>(i))) {
            // A cell outside the target accepts '.' alone, and its entry in the packing is left as
            // it was.
            bad_byte |= c != '.';
        } else if (k == OutsideCell) {
            bad_byte = true;
        } else {
            masks[k].set(static_cast<int>(i));
            out.packing.cells[i] = k;
        }
    }
    // Comes before the length check, so a line that is both too long and has a wrong byte is
    // reported for the byte. A long line of good bytes gets an empty answer here and falls through
    // to the length.
    if (bad_byte) out.problem = byte_problem(line);
    if (out.problem.empty() && line.size() != cells)
        out.problem = std::string(line.size() < cells ? "too short" : "too long") + ": " +
                      std::to_string(line.size()) + ' ' + unit_ + ", a packing has " +
                      std::to_string(cells);
    if (!out.problem.empty()) return out;

    // Cut to the copies the puzzle has: an unused mask at the end would have no entry in copies_.
    const std::span<const CellMask> used(masks.data(), copies_.size());
    out.problem = count_problems(used);
    // Past this point each mask has as many cells as its piece has cubes, so the shape and order
    // checks need not deal with missing pieces.
    if (!out.problem.empty()) return out;
    int more = 0;
    for (std::size_t k = 0; k < copies_.size(); ++k) {
        const std::vector<CellMask>& list = placements_[copies_[k].type];
        // A placement is a set of cells, so shape, position and allowed turns are all settled by
        // one lookup.
        if (std::binary_search(list.begin(), list.end(), used[k])) continue;
        // Only the first misshapen copy is described in full. With three of them the message ends
        // in "(and 2 more pieces misshapen)".
        if (out.problem.empty())
            out.problem = shape_problem(k, used[k]);
        else
            ++more;
    }
    if (more > 0)
        out.problem += " (and " + std::to_string(more) +
                       (more == 1 ? " more piece" : " more pieces") + " misshapen)";
    // Left to the end, since the order of copies means something only once each of them is a
    // proper piece.
    if (out.problem.empty()) out.problem = order_problem(used);
    return out;
}

// Only called when some byte is wrong, so it may take its time to say which.
std::string PuzzleRules::byte_problem(std::string_view line) const {
    // Runs over the whole line, beyond the box too. For a shape in a box of 8 cells, a line with
    // two extra '.' passes here and is then reported as 10 characters long.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool known = copy_of_[c] != OutsideCell;
        const std::string column = "column " + std::to_string(i + 1) + ": ";
        const bool in_box = i < static_cast<std::size_t>(cells_);
        if (puzzle_.fills_box() || !in_box) {
            // Past the box a '.' is only one byte too many, which the length tells.
            if (!known && (puzzle_.fills_box() || c != '.'))
                return column + describe_byte(c) + " where " + expected_ + " belongs";
        } else if (!puzzle_.target.test(static_cast<int>(i))) {
            if (c != '.')
                return column + describe_byte(c) +
                       " on a cell outside the shape, where '.' belongs";
        } else if (c == '.') {
            // Tested ahead of the unknown characters, so that the message can say that the cell
            // belongs to the shape.
            return column + "'.' on a cell of the shape, where " + expected_ + " belongs";
        } else if (!known) {
            return column + describe_byte(c) + " where " + expected_ + " belongs";
        }
    }
    return {};
}

// Lists every copy with a wrong count, joined by semicolons, because one misplaced character puts
// two copies out. A copy that does not appear at all is listed as covering 0 cells.
std::string PuzzleRules::count_problems(std::span<const CellMask> masks) const {
    std::string text;
    for (std::size_t k = 0; k < copies_.size(); ++k) {
        const int have = masks[k].count();
        const int need = puzzle_.pieces[copies_[k].type].size();
        if (have == need) continue;
        text += text.empty() ? "cell counts do not match the pieces: " : "; ";
        text += std::string(1, copies_[k].character) + " covers " + std::to_string(have) +
                " cells but has " + std::to_string(need) + " cubes";
    }
    return text;
}

std::string PuzzleRules::shape_problem(std::size_t copy, CellMask cells) const {
    const PieceCopy& k = copies_[copy];
    const std::string type(1, puzzle_.pieces[k.type].name);
    std::string where = "piece " + std::string(1, k.character) + " (";
    // The copy number counts from 0, so the second copy of a type reads "copy 2 of"; the first
    // goes without, its type's name being enough.
    if (k.copy > 0) where += "copy " + std::to_string(k.copy + 1) + " of " + type + ", ";
    where += "cells " + cell_list(cells) + ")";
    // A shape the rules do not allow, though it is the piece: turned over, or mirrored.
    const std::vector<Cube> drawn = puzzle::normalised(cubes_of(puzzle_.box, cells));
    const std::vector<Cube>& piece = puzzle_.pieces[k.type].cubes;
    // Equal canonical orientations mean that some turn of the piece gives the drawn shape,
    // wherever it lies. As the shape was not among the placements, that turn must be one the
    // puzzle forbids. This has to come before the wider test below, which also accepts plain turns
    // and would call the shape a mirror image.
    if (puzzle::canonical_orientation(drawn) == puzzle::canonical_orientation(piece))
        return where + " is " + type + " turned over, which a one-sided piece may not be";
    if (puzzle::canonical_orientation(drawn, puzzle::OrthogonalMaps) ==
        puzzle::canonical_orientation(piece, puzzle::OrthogonalMaps))
        return where + " is a mirror image of " + type + ", which no turn of it gives";
    return where + " is not " + type + " turned any way";
}

std::string PuzzleRules::order_problem(std::span<const CellMask> masks) const {
    for (std::size_t t = 0; t < puzzle_.pieces.size(); ++t) {
        const std::size_t first = first_copy_[t];
        const auto n = static_cast<std::size_t>(puzzle_.pieces[t].copies);
        // Comparing neighbours is enough to prove the whole order. A type with one copy never
        // enters the loop. Two lowest cells cannot be equal, since a cell belongs to one copy.
        for (std::size_t i = first; i + 1 < first + n; ++i) {
            const int here = masks[i].lowest();
            const int next = masks[i + 1].lowest();
            if (here < next) continue;
            std::string order;
            // At most three characters are spelled out; a type with more copies gets ", ..." after
            // them.
            for (std::size_t j = first; j < first + std::min<std::size_t>(n, 3); ++j)
                order += std::string(order.empty() ? "" : ", ") + copies_[j].character;
            if (n > 3) order += ", ...";
            return "copies of " + std::string(1, puzzle_.pieces[t].name) +
                   " out of order: " + copies_[i].character + " has its lowest cell at " +
                   std::to_string(here) + ", " + copies_[i + 1].character + " at " +
                   std::to_string(next) + "; the copies are written " + order +
                   " in the order of their lowest cells";
        }
    }
    return {};
}

std::string PuzzleRules::format(const PuzzlePacking& packing) const {
    // Starts as all '.', so only covered cells have to be written.
    std::string text(static_cast<std::size_t>(cells_), '.');
    for (std::size_t c = 0; c < text.size(); ++c)
        if (packing.cells[c] != OutsideCell) text[c] = copies_[packing.cells[c]].character;
    return text;
}

// Copies of one type are numbered by their lowest cells: the first met, scanning upwards,
// is the type's first copy.
void PuzzleRules::renumber(PuzzlePacking& packing) const {
    // With one copy to a type there is nothing to reorder.
    if (copies_.size() == puzzle_.pieces.size()) return; // no type has copies
    std::array<std::uint8_t, puzzle::MaxPieces> number{};
    std::array<std::uint8_t, puzzle::MaxPieceTypes> next{};
    std::array<bool, puzzle::MaxPieces> seen{};
    for (std::size_t c = 0; c < static_cast<std::size_t>(cells_); ++c) {
        const std::uint8_t k = packing.cells[c];
        if (k == OutsideCell || seen[k]) continue;
        seen[k] = true;
        const std::uint8_t t = copies_[k].type;
        // If a type has copies 4 and 5 and the scan meets 5 first, 5 becomes 4 and 4 becomes 5.
        // next counts within each type, so the numbers stay inside that type's range.
        number[k] = static_cast<std::uint8_t>(first_copy_[t] + next[t]++);
    }
    // A second pass, because the first looks up each cell by its old number.
    for (std::size_t c = 0; c < static_cast<std::size_t>(cells_); ++c)
        if (packing.cells[c] != OutsideCell) packing.cells[c] = number[packing.cells[c]];
}

PuzzlePacking PuzzleRules::rotate(const PuzzlePacking& packing, std::size_t g) const {
    PuzzlePacking out;
    const puzzle::BoxRotation& r = group_[g];
    // A copy goes onto a copy of the type its type goes to; renumber orders them again.
    for (std::size_t c = 0; c < static_cast<std::size_t>(cells_); ++c) {
        const std::uint8_t k = packing.cells[c];
        // image gives the cell that c moves to, so the result is written there and not read from
        // there. Copy i of a type becomes copy i of the type it turns into, which keeps copies
        // apart until they are renumbered. Cells outside the target carry their mark along.
        out.cells[r.image[c]] =
            k == OutsideCell ? k
                             : static_cast<std::uint8_t>(
                                   first_copy_[r.type_image[copies_[k].type]] + copies_[k].copy);
    }
    // Without this, two packings that differ only by swapped identical pieces would compare as
    // different in canonical_form.
    renumber(out);
    return out;
}

std::string PuzzleRules::describe_rotation(std::size_t g) const {
    static constexpr std::array<const char*, 3> Axis{"x", "y", "z"};
    // Must come first: the trace tells turns apart only among proper rotations. The reflection of
    // x alone has trace 1, just like a quarter turn.
    if (puzzle::is_reflection(group_[g].rotation)) return "its mirror image";
    const auto& m = group_[g].rotation.m;
    // The trace of a rotation is 1 + 2 cos(angle): 3 for no turn, 1 for a quarter, 0 for a third
    // and -1 for a half turn.
    const int trace = m[0][0] + m[1][1] + m[2][2];
    if (trace == 3) return "the same packing";
    if (trace == 0) return "turned a third of a turn about a diagonal through two corners";
    for (std::size_t i = 0; i < 3; ++i) {
        // A 1 on the diagonal marks the axis that stays in place. A half turn about a diagonal has
        // none, so it leaves this loop without an answer.
        if (m[i][i] != 1) continue;
        if (trace == -1) return std::string("turned a half turn about ") + Axis[i];
        // A quarter turn about axis i: say where the next axis goes.
        const std::size_t from = (i + 1) % 3;
        const std::size_t to = (i + 2) % 3;
        return std::string("turned a quarter turn about ") + Axis[i] + " (" + Axis[from] +
               " onto " + (m[to][from] > 0 ? "" : "-") + Axis[to] + ")";
    }
    // A half turn about a line between two axes, as on a box with two equal sides.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j)
            if (m[i][j] != 0)
                return std::string("turned a half turn about the diagonal ") + Axis[i] +
                       (m[i][j] > 0 ? " = " : " = -") + Axis[j];
    // Turns that take axes to axes have all been answered above; this only gives other matrices a
    // wording.
    return "turned by a rotation of the box";
}

std::string describe_byte(unsigned char c) {
    // The longest text, "a carriage return", takes 18 bytes with its closing NUL.
    char text[32];
    if (c == '\0')
        std::snprintf(text, sizeof text, "a NUL byte");
    else if (c == '\r')
        std::snprintf(text, sizeof text, "a carriage return");
    else if (c == '\t')
        std::snprintf(text, sizeof text, "a tab");
    else if (c == ' ')
        std::snprintf(text, sizeof text, "a space");
    else if (c >= 0x21 && c < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(c));
    return text;
}

} // namespace cubepack::packing
