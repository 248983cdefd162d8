// The puzzle file reader: one statement a line, rows of drawings, then the whole-file checks.
#include "puzzle/puzzle_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/piece_characters.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::puzzle {

// Turns puzzle text into a checked Puzzle, or into one error with its line. A Reader walks the
// lines once and each statement fills its fields; a shape or a drawn piece opens a Drawing, which
// takes the lines after it as rows until it is full. What can be judged from the lines so far is
// checked on the way; what needs the whole puzzle (fits, turned duplicates, the cube total, pivot
// and symmetry) waits for finish. Failures from both stages end up in the PuzzleRead that
// parse_puzzle returns, and read_puzzle_file hands its bytes to the same function.
std::string PuzzleError::text() const {
    if (line <= 0) return file + ": " + message;
    return file + ':' + std::to_string(line) + ": " + message;
}

namespace {

// The first error found; thrown from deep in a statement and caught once, in parse_puzzle.
struct Failure {
    int line;
    std::string message;
};

[[noreturn]] void fail(int line, std::string message) {
    throw Failure{line, std::move(message)};
}

// A piece of the file quoted in a message: cut short and with odd bytes written as \xNN, so
// that the message stays one readable line whatever the file holds.
std::string quoted(std::string_view s) {
    // The limit counts bytes of the input, not of the result: a byte written as \xNN takes four
    // characters, so 24 odd bytes give 96.
    constexpr std::size_t Shown = 24;
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < Shown; ++i) {
        // A plain char may be signed, and a byte of 0x80 or more would then be negative and index
        // Hex out of range below.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            constexpr std::string_view Hex = "0123456789abcdef";
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15U];
        }
    }
    if (s.size() > Shown) out += "...";
    return out + "'";
}

std::string rows(int n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

// The newline is absent because lines are already split at it. The carriage return is there so
// that lines ending in CR LF read like the others.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// The words are views into s, so the text behind s must outlive them. Runs of spaces never give an
// empty word.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !is_space(s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Asked only while a drawing is open, where a keyword means that rows are missing. It has to list
// the same words as the branches of statement, or a new statement there would be reported as a bad
// row.
bool is_keyword(std::string_view w) {
    return w == "box" || w == "shape" || w == "piece" || w == "pivot" || w == "symmetry" ||
           w == "mirror" || w == "one-sided";
}

// The piece's size along an axis (0 x, 1 y, 2 z).
int extent(std::span<const Cube> cubes, int axis) {
    const BoxSize e = extents(cubes);
    return axis == 0 ? e.x : axis == 1 ? e.y : e.z;
}

bool is_row(std::string_view s) {
    return !s.empty() && s.find_first_not_of("x.") == std::string_view::npos;
}

// The whole word must be the number: 12a stops from_chars at the a, before end, and is refused. A
// minus sign is accepted here and the callers set the lower bound; a plus sign is not accepted.
int number(int line, std::string_view w, std::string_view what) {
    int v = 0;
    const char* end = w.data() + w.size();
    const auto [ptr, ec] = std::from_chars(w.data(), end, v);
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc{} && ptr == end && (v > MaxNumber || v < -MaxNumber)))
        fail(line, std::string(what) + ' ' + quoted(w) + " is out of range (at most " +
                       std::to_string(MaxNumber) + ")");
    if (ec != std::errc{} || ptr != end || w.empty())
        fail(line, std::string(what) + ' ' + quoted(w) + " is not a whole number");
    return v;
}

// Three sides of a box or a drawing: each at least 1, together at most MaxCells cells.
BoxSize sides(int line, std::span<const std::string_view> w, std::string_view keyword) {
    if (w.size() != 3)
        fail(line, std::string(keyword) + " takes three numbers, the sides X Y Z, not " +
                       std::to_string(w.size()));
    const std::string what = std::string(keyword) + " side";
    // A braced list is evaluated left to right, so the first bad side is the one reported.
    const BoxSize s{number(line, w[0], what), number(line, w[1], what), number(line, w[2], what)};
    for (const int v : {s.x, s.y, s.z})
        if (v < 1)
            fail(line, std::string(keyword) + " side " + std::to_string(v) +
                           ": every side must be at least 1");
    // Widening the first side makes the whole product 64-bit, so large sides are compared by their
    // true cell count and not by a wrapped int.
    const std::int64_t cells = std::int64_t{s.x} * s.y * s.z;
    if (cells > MaxCells)
        fail(line, std::string(keyword) + ' ' + std::to_string(s.x) + ' ' + std::to_string(s.y) +
                       ' ' + std::to_string(s.z) + " has " + std::to_string(cells) +
                       " cells, more than the " + std::to_string(MaxCells) +
                       (keyword == "layers" ? " a piece may have" : " the engine handles"));
    return s;
}

// A name is one of the characters a packing's text form writes pieces with.
char piece_name(int line, std::string_view w) {
    // The message quotes SpareCharacters from '!' on, which relies on the letters and digits
    // standing before the punctuation in that string.
    if (w.size() != 1 || SpareCharacters.find(w[0]) == std::string_view::npos)
        fail(line, "piece name " + quoted(w) + " must be one letter, digit or one of " +
                       std::string(SpareCharacters.substr(SpareCharacters.find('!'))));
    return w[0];
}

// A statement's rows still to come: a shape, or a piece drawn layer by layer.
struct Drawing {
    bool active = false;
    bool for_shape = true;
    int line = 0; // of the statement that opened it
    BoxSize frame;
    int rows_read = 0;
    std::vector<Cube> cubes;

    // Rows come layer by layer: Y rows for z = 0, then Y rows for z = 1, and so on, each X
    // characters wide.
    [[nodiscard]] int rows_needed() const { return frame.y * frame.z; }
    [[nodiscard]] std::string what() const { return for_shape ? "the shape" : "the drawing"; }
};

// The line is kept because finish still finds errors in a piece long after its statement was read.
struct ReadPiece {
    PieceType piece;
    int line = 0;
};

struct Choice {
    char name = 0;
    int line = 0;
};

class Reader {
public:
    // Keeps only a view, so the text must outlive the reader. The fields gather state and are
    // never reset: one Reader reads one text.
    explicit Reader(std::string_view text) : text_(text) {}

    Puzzle read() {
        scan_lines();
        return finish();
    }

private:
    void scan_lines() {
        std::size_t start = 0;
        // A last line without a newline ends at the text's size, and start then passes the size
        // and ends the loop. A newline at the very end opens no further line.
        while (start < text_.size()) {
            std::size_t end = text_.find('\n', start);
            if (end == std::string_view::npos) end = text_.size();
            ++line_;
            // Measured on the raw line, before the comment and the outer spaces are cut off.
            if (end - start > MaxLineBytes)
                fail(line_, "line is longer than " + std::to_string(MaxLineBytes) + " characters");
            std::string_view s = text_.substr(start, end - start);
            if (const std::size_t hash = s.find('#'); hash != std::string_view::npos)
                s = s.substr(0, hash);
            s = trimmed(s);
            // Blank lines and lines of comment alone stop here, so they may separate the layers of
            // a drawing without counting as rows.
            if (!s.empty()) statement(s);
            start = end + 1;
        }
        if (line_ == 0) line_ = 1;
        // The text may end while a drawing is still waiting for rows; finish relies on every
        // drawing being complete.
        if (drawing_.active) missing_rows();
    }

    [[noreturn]] void missing_rows() const {
        // Reported at the statement that opened the drawing, since that is where the number of
        // rows was set.
        fail(drawing_.line, drawing_.what() + " takes " + rows(drawing_.rows_needed()) +
                                " (Y*Z), found " + std::to_string(drawing_.rows_read));
    }

    // s is trimmed and not empty, so there is at least one word and w[0] exists.
    void statement(std::string_view s) {
        const std::vector<std::string_view> w = words(s);
        // Read and cleared at once, so it holds only for the first statement after a drawing's
        // last row. It tells a surplus row from a row that belongs to nothing.
        const bool follows_drawing = just_finished_drawing_;
        just_finished_drawing_ = false;
        any_statement_ = true;
        if (drawing_.active) {
            // Tested before row, which would otherwise complain about the keyword's letters
            // instead of the rows that are missing.
            if (is_keyword(w[0])) missing_rows();
            row(s);
            return;
        }
        const std::span<const std::string_view> args = std::span(w).subspan(1);
        if (w[0] == "box") {
            box(args, false);
        } else if (w[0] == "shape") {
            box(args, true);
        } else if (w[0] == "piece") {
            // Passes the raw rest of the line and not the words, because the colon need not have
            // spaces around it, as in piece A:0,0,0.
            piece(s.substr(w[0].size()));
        } else if (w[0] == "pivot") {
            choice(args, pivot_, "pivot");
        } else if (w[0] == "symmetry") {
            choice(args, symmetry_, "symmetry");
        } else if (w[0] == "mirror" || w[0] == "one-sided") {
            rule(w);
        } else if (is_row(s) && follows_drawing) {
            fail(line_,
                 "one row too many: " + last_drawing_ + " takes " + rows(last_rows_) + " (Y*Z)");
        } else if (is_row(s)) {
            fail(line_, "a row of x and . with no shape or drawing before it");
        } else {
            fail(line_, "unknown statement " + quoted(w[0]) +
                            " (expected box, shape, piece, pivot, symmetry, mirror or "
                            "one-sided)");
        }
    }

    // mirror packings, mirror pieces, one-sided: each at most once.
    void rule(std::span<const std::string_view> w) {
        const bool one_sided = w[0] == "one-sided";
        if (one_sided && w.size() != 1)
            fail(line_, "one-sided takes no words, not " + quoted(w[1]));
        if (!one_sided && (w.size() != 2 || (w[1] != "packings" && w[1] != "pieces")))
            fail(line_, std::string("mirror takes one word, 'packings' or 'pieces'") +
                            (w.size() > 1 ? ", not " + quoted(w[1]) : std::string()));
        // The line fields double as flags, 0 meaning not given. w[1] is looked at only when the
        // statement is not one-sided, and the check above has then made sure of two words.
        int& at = one_sided            ? one_sided_line_
                  : w[1] == "packings" ? mirror_packings_line_
                                       : mirror_pieces_line_;
        const std::string statement = one_sided ? "one-sided" : "mirror " + std::string(w[1]);
        if (at != 0)
            fail(line_, "a second " + statement + " statement (the first is on line " +
                            std::to_string(at) + ")");
        at = line_;
    }

    void box(std::span<const std::string_view> args, bool shape) {
        const std::string_view keyword = shape ? "shape" : "box";
        // box and shape share one line field, so a file has one of the two and not both.
        if (box_line_ != 0)
            fail(line_, "a second box or shape statement (the first is on line " +
                            std::to_string(box_line_) + ")");
        box_ = sides(line_, args, keyword);
        box_line_ = line_;
        // A shape leaves target_ empty until its last row is read; a box fills it at once.
        if (shape)
            open_drawing(true, box_);
        else
            target_ = all_cells(box_.cells());
    }

    void open_drawing(bool for_shape, BoxSize frame) {
        // Replaces the whole Drawing, so no row count or cube is left over from the one before.
        drawing_ = Drawing{true, for_shape, line_, frame, 0, {}};
    }

    void row(std::string_view s) {
        Drawing& d = drawing_;
        // s is the whole trimmed line, so a space between two cells counts as a wrong character.
        if (static_cast<int>(s.size()) != d.frame.x || !is_row(s)) {
            const std::size_t bad = s.find_first_not_of("x.");
            if (bad != std::string_view::npos)
                fail(line_, "row " + quoted(s) + " holds " + quoted(s.substr(bad, 1)) +
                                ": a row holds only x (a cell) and . (no cell)");
            fail(line_, "row " + quoted(s) + " has " + std::to_string(s.size()) + " characters; " +
                            d.what() + " is " + std::to_string(d.frame.x) + " wide");
        }
        // In a frame 3 2 2 the rows 0 to 3 get (y, z) = (0,0), (1,0), (0,1), (1,1). The divisor is
        // at least 1, as sides has checked.
        const int y = d.rows_read % d.frame.y;
        const int z = d.rows_read / d.frame.y;
        for (int x = 0; x < d.frame.x; ++x)
            if (s[static_cast<std::size_t>(x)] == 'x') d.cubes.push_back({x, y, z});
        // What follows runs once, on the last row: the drawing closes and its cubes go to the
        // target or to the piece.
        if (++d.rows_read < d.rows_needed()) return;
        d.active = false;
        just_finished_drawing_ = true;
        last_drawing_ = d.what();
        last_rows_ = d.rows_needed();
        if (d.for_shape) {
            if (d.cubes.empty()) fail(d.line, "the shape has no cell to fill (no x)");
            // Cells are numbered by the box, which for a shape is also the drawing's frame: in 3 2
            // 2 the cube (2,1,1) is cell 2 + 3 + 6 = 11.
            for (const Cube& c : d.cubes) target_.set(box_.cell(c));
        } else {
            // While a drawing is active no other statement is carried out, so the last piece is
            // the one whose statement opened it.
            ReadPiece& p = pieces_.back();
            if (d.cubes.empty())
                fail(d.line, std::string("piece ") + p.piece.name + " has no cells (no x)");
            p.piece.cubes = normalised(std::move(d.cubes));
        }
    }

    void piece(std::string_view rest) {
        const std::size_t colon = rest.find(':');
        std::vector<std::string_view> head = words(rest.substr(0, colon));
        // The word layers may stand second (piece A layers 2 2 1) or third, after the copies
        // (piece A 2 layers 2 2 1). A colon anywhere makes the statement a cell list instead.
        const bool drawn = colon == std::string_view::npos && head.size() >= 2 &&
                           (head[1] == "layers" || (head.size() >= 3 && head[2] == "layers"));
        if (colon == std::string_view::npos && !drawn)
            fail(line_, "piece needs ':' and its cells after the name, as in 'piece A : 0,0,0 "
                        "1,0,0', or 'layers X Y Z' and rows");
        std::vector<std::string_view> frame_words;
        if (drawn) {
            const auto at = std::find(head.begin(), head.end(), "layers");
            // The words after layers are copied out first, since the erase below cuts them off and
            // leaves only the name and the copies in head.
            frame_words.assign(at + 1, head.end());
            head.erase(at, head.end());
        }
        if (head.empty()) fail(line_, "piece needs a name");
        if (head.size() > 2)
            fail(line_, "piece takes a name and at most a number of copies before " +
                            std::string(drawn ? "'layers'" : "':'") + ", not " + quoted(head[2]));
        ReadPiece p;
        p.line = line_;
        p.piece.name = piece_name(line_, head[0]);
        for (const ReadPiece& q : pieces_)
            if (q.piece.name == p.piece.name)
                fail(line_, std::string("a second piece named ") + p.piece.name +
                                " (the first is on line " + std::to_string(q.line) + ")");
        if (head.size() == 2) {
            p.piece.copies = number(line_, head[1], "copies");
            if (p.piece.copies < 1 || p.piece.copies > MaxPieces)
                fail(line_, "copies must be from 1 to " + std::to_string(MaxPieces) + ", not " +
                                std::to_string(p.piece.copies));
        }
        if (static_cast<int>(pieces_.size()) == MaxPieceTypes)
            fail(line_, "more than " + std::to_string(MaxPieceTypes) +
                            " piece types; the engine handles at most " +
                            std::to_string(MaxPieceTypes));
        // Cannot overflow: the total was at most MaxPieces before, and the copies of one piece are
        // bounded by the same number.
        piece_total_ += p.piece.copies;
        if (piece_total_ > MaxPieces)
            fail(line_, "more than " + std::to_string(MaxPieces) +
                            " pieces in all, copies counted; the engine handles at most " +
                            std::to_string(MaxPieces));
        if (drawn) {
            const BoxSize frame = sides(line_, frame_words, "layers");
            // The piece is stored without cubes before its drawing opens; row fills them in
            // through pieces_.back().
            pieces_.push_back(std::move(p));
            open_drawing(false, frame);
            return;
        }
        p.piece.cubes = cube_list(rest.substr(colon + 1), p.piece.name);
        pieces_.push_back(std::move(p));
    }

    std::vector<Cube> cube_list(std::string_view s, char name) const {
        std::vector<Cube> cubes;
        for (const std::string_view w : words(s)) {
            const std::size_t c1 = w.find(',');
            // Without a first comma the second search is skipped, because npos + 1 wraps to 0 and
            // would search from the start.
            const std::size_t c2 = c1 == std::string_view::npos ? c1 : w.find(',', c1 + 1);
            if (c2 == std::string_view::npos || w.find(',', c2 + 1) != std::string_view::npos)
                fail(line_, "cell " + quoted(w) + " must be x,y,z: three whole numbers");
            // For 1,-2,0 the commas are at 1 and 4, giving the parts 1, -2 and 0. Negative
            // coordinates are allowed, as only the cubes' positions relative to each other matter.
            const Cube c{number(line_, w.substr(0, c1), "coordinate"),
                         number(line_, w.substr(c1 + 1, c2 - c1 - 1), "coordinate"),
                         number(line_, w.substr(c2 + 1), "coordinate")};
            if (std::find(cubes.begin(), cubes.end(), c) != cubes.end())
                fail(line_, "cell " + quoted(w) + " appears twice in piece " + name);
            if (static_cast<int>(cubes.size()) == MaxCells)
                fail(line_, std::string("piece ") + name + " has more than " +
                                std::to_string(MaxCells) + " cells; no box holds more");
            cubes.push_back(c);
        }
        if (cubes.empty()) fail(line_, std::string("piece ") + name + " has no cells");
        return normalised(std::move(cubes));
    }

    void choice(std::span<const std::string_view> args, Choice& c, std::string_view keyword) {
        if (c.line != 0)
            fail(line_, "a second " + std::string(keyword) + " statement (the first is on line " +
                            std::to_string(c.line) + ")");
        if (args.size() != 1)
            fail(line_, std::string(keyword) + " takes one piece name, not " +
                            std::to_string(args.size()) + " words");
        c = {piece_name(line_, args[0]), line_};
    }

    // Returns a place in pieces_, the pieces as the file lists them. Under mirror pieces that can
    // differ from the place in Puzzle::pieces, so finish maps it through type_of.
    std::optional<int> chosen(const Choice& c, std::string_view keyword) const {
        if (c.line == 0) return std::nullopt;
        for (std::size_t i = 0; i < pieces_.size(); ++i)
            if (pieces_[i].piece.name == c.name) return static_cast<int>(i);
        fail(c.line,
             std::string(keyword) + " names piece " + c.name + ", which the file does not have");
    }

    Puzzle finish() const {
        if (!any_statement_) fail(1, "the file is empty: no box, shape or piece");
        if (box_line_ == 0) fail(line_, "no box or shape statement");
        Puzzle p;
        p.box = box_;
        p.target = target_;
        p.rules = {mirror_packings_line_ != 0, mirror_pieces_line_ != 0, one_sided_line_ != 0};
        const std::string where = p.fills_box() ? "the box" : "the shape";
        // Either rule may come first in the file; the error goes to the later line, where the
        // conflict arises.
        if (p.rules.one_sided && p.rules.mirror_pieces)
            fail(std::max(one_sided_line_, mirror_pieces_line_),
                 "one-sided and mirror pieces cannot both hold: a flat piece's mirror image is "
                 "the piece turned over");
        const int axis = flat_axis(box_);
        if (p.rules.one_sided && axis < 0)
            fail(one_sided_line_, "one-sided needs a flat box or shape, one cell thick along some "
                                  "axis; " +
                                      where + " is " + std::to_string(box_.x) + " x " +
                                      std::to_string(box_.y) + " x " + std::to_string(box_.z));
        // Needs the box, target and rules of p, which are set by now; its pieces are still empty.
        const std::vector<Rotation> turns = piece_turns(p);
        const int cells = target_.count();
        int covered = 0;
        // Under mirror pieces a piece and its mirror image are one type: where each went.
        std::vector<int> type_of;
        // Each type's form under the turns, worked out once rather than again for each piece
        // after it.
        std::vector<std::vector<Cube>> forms;
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            const ReadPiece& r = pieces_[i];
            const std::string name = std::string("piece ") + r.piece.name;
            if (!face_connected(r.piece.cubes))
                fail(r.line, name + " is not face-connected: its cubes must join face to face");
            if (r.piece.size() > cells)
                fail(r.line, name + " has " + std::to_string(r.piece.size()) +
                                 " cubes, more than the " + std::to_string(cells) + " cells of " +
                                 where);
            // axis is not negative here: a one-sided puzzle without a flat axis has already failed
            // above.
            if (p.rules.one_sided && extent(r.piece.cubes, axis) != 1)
                fail(r.line, name + " does not lie flat in the plane of " + where +
                                 ": a one-sided piece is drawn as it lies, one layer thick "
                                 "in the plane of " +
                                 where);
            const std::vector<Cube> form = canonical_orientation(r.piece.cubes, turns);
            // forms and p.pieces grow together, so a place in one is the place in the other. A
            // form not found gives forms.size(), which becomes p.pieces.end().
            const auto same =
                p.pieces.begin() + (std::find(forms.begin(), forms.end(), form) - forms.begin());
            // Without mirror pieces an equal form is a repeated piece. With them it may also be
            // the mirror image, so the forms without those turns are compared: equal means the
            // same piece turned, an error; different means a mirror image, merged below.
            if (same != p.pieces.end() &&
                (!p.rules.mirror_pieces ||
                 canonical_orientation(same->cubes) == canonical_orientation(r.piece.cubes)))
                fail(r.line, name + " is piece " + same->name +
                                 " turned; identical pieces are one piece with copies, as in "
                                 "'piece " +
                                 same->name + " 2 : ...'");
            if (placements(box_, target_, r.piece.cubes, turns).empty())
                fail(r.line, name + " fits nowhere in " + where);
            // Stays small: a piece has at most 512 cubes and all copies together are at most 256,
            // so the sum is at most 131072.
            covered += r.piece.size() * r.piece.copies;
            if (same != p.pieces.end()) {
                // Its mirror image came first: the two are now copies of that type.
                same->copies += r.piece.copies;
                type_of.push_back(static_cast<int>(same - p.pieces.begin()));
            } else {
                // The size before the push is the new type's index. For pieces A, B and C with B
                // the mirror image of A, type_of becomes 0, 0, 1. The push may also move the
                // types, so same must not be used after it.
                type_of.push_back(static_cast<int>(p.pieces.size()));
                p.pieces.push_back(r.piece);
                forms.push_back(form);
            }
        }
        // A packing fills each cell exactly once, so any other total rules out every packing.
        if (covered != cells)
            fail(box_line_, "the pieces have " + std::to_string(covered) + " cubes but " + where +
                                " has " + std::to_string(cells) + " cells");
        if (p.rules.mirror_packings) {
            if (const int t = first_unmirrored_type(p); t >= 0) {
                const PieceType& m = p.pieces[static_cast<std::size_t>(t)];
                fail(mirror_packings_line_,
                     "mirror packings needs a set of pieces that is its own mirror image, but "
                     "the mirror image of piece " +
                         std::string(1, m.name) + " (" + std::to_string(m.copies) +
                         (m.copies == 1 ? " copy" : " copies") +
                         ") is not among the pieces, so the mirror image of a packing would "
                         "not be a packing of this puzzle");
            }
        }
        // Maps a place in the file's list to the type that the piece became, and keeps an absent
        // choice absent.
        const auto merged = [&](std::optional<int> c) -> std::optional<int> {
            if (!c) return c;
            return type_of[static_cast<std::size_t>(*c)];
        };
        p.pivot = merged(chosen(pivot_, "pivot"));
        p.symmetry = merged(chosen(symmetry_, "symmetry"));
        if (p.pivot) {
            const PieceType& s = p.pieces[static_cast<std::size_t>(*p.pivot)];
            // Counts the copies after merging: a pivot written once fails here too if its mirror
            // image was listed as another piece.
            if (s.copies != 1)
                fail(pivot_.line, std::string("pivot piece ") + s.name + " has " +
                                      std::to_string(s.copies) +
                                      " copies; the pivot must occur once, since each of its "
                                      "placements is one work item");
        }
        if (p.symmetry) {
            const PieceType& s = p.pieces[static_cast<std::size_t>(*p.symmetry)];
            if (s.copies != 1)
                fail(symmetry_.line, std::string("symmetry piece ") + s.name + " has " +
                                         std::to_string(s.copies) +
                                         " copies; the symmetry piece must occur once");
            // Asked last, when p holds its box, target, rules and full list of types.
            if (!qualifies_as_symmetry_piece(p, *p.symmetry))
                fail(symmetry_.line,
                     std::string("symmetry piece ") + s.name +
                         " has a placement that a rotation of " + where +
                         " leaves in place, so keeping one placement per class would not count "
                         "each packing once");
        }
        return p;
    }

    std::string_view text_;
    int line_ = 0;
    bool any_statement_ = false;
    BoxSize box_;
    CellMask target_;
    int box_line_ = 0;
    Drawing drawing_;
    bool just_finished_drawing_ = false;
    // What the last finished drawing was and how many rows it took, kept for the message about one
    // row too many.
    std::string last_drawing_;
    int last_rows_ = 0;
    std::vector<ReadPiece> pieces_;
    int piece_total_ = 0;
    Choice pivot_;
    Choice symmetry_;
    // The line of each rule statement, 0 while it has not been given; finish turns them into the
    // flags of MirrorRules.
    int mirror_packings_line_ = 0;
    int mirror_pieces_line_ = 0;
    int one_sided_line_ = 0;
};

int line_of_offset(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

} // namespace

PuzzleRead parse_puzzle(std::string_view text, std::string_view file_name) {
    PuzzleRead r;
    r.error.file = std::string(file_name);
    try {
        // Checked before any line is read. The text is longer than the limit here, so the limit is
        // a valid offset into it.
        if (text.size() > MaxFileBytes)
            fail(line_of_offset(text, MaxFileBytes), "the file is larger than " +
                                                         std::to_string(MaxFileBytes) +
                                                         " bytes, the most a puzzle file may hold");
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
            fail(line_of_offset(text, nul), "a NUL byte: this is a binary file, not a puzzle");
        // Assigned only if read returns, so after a failure the result holds a message and no
        // puzzle.
        r.puzzle = Reader(text).read();
    } catch (const Failure& f) {
        r.error.line = f.line;
        r.error.message = f.message;
    }
    return r;
}

PuzzleRead read_puzzle_file(const std::string& path) {
    PuzzleRead r;
    r.error.file = path;
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux and fail only at the read, so it is
    // ruled out first. With ec given, a path that cannot be examined does not throw but goes on to
    // the open below.
    if (std::filesystem::is_directory(path, ec)) {
        r.error.message = "is a directory, not a puzzle file";
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read straight after the failed open, before another call can change it.
        r.error.message = std::string("cannot be opened: ") + std::strerror(errno);
        return r;
    }
    // One byte past the limit is enough to know that the file is too large.
    // The chunk is not zeroed first: read() writes what gcount() then counts, and a small
    // file leaves the rest of the 64 KiB untouched.
    std::string text;
    std::array<char, 1 << 16> chunk;
    // The last read usually comes up short and sets the fail state, yet gcount still gives its
    // bytes, so they are appended before the loop tests the stream. A file past the limit ends the
    // loop early, and parse_puzzle then refuses it by size.
    while (text.size() <= MaxFileBytes && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Only bad means a real read error; the end of the file sets eof and fail as well.
    if (in.bad()) {
        r.error.message = "cannot be read";
        return r;
    }
    return parse_puzzle(text, path);
}

} // namespace cubepack::puzzle
