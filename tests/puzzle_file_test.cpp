// The puzzle file reader: a table of bad files and their messages, the freedoms of the format,
// bounded reading, and every example file in puzzles/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pieces/pieces.h"
#include "puzzle/puzzle_file.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::puzzle {
namespace {

// Puts the slash in itself, so callers pass a bare file name such as "soma-3x3x3.txt".
// CUBEPACK_PUZZLES_DIR also appears alone below, as the directory to list and as a path that is no
// file.
std::string example(const std::string& name) {
    return std::string(CUBEPACK_PUZZLES_DIR) + "/" + name;
}

// For texts that are meant to be valid. A refused text is recorded as a failure with the reader's
// message, and the test goes on with a default Puzzle.
Puzzle read_ok(const std::string& text) {
    const PuzzleRead r = parse_puzzle(text, "ok.txt");
    EXPECT_TRUE(r.ok()) << r.error.text();
    // The puzzle is dereferenced only after ok(), since a refused read has none to give. The
    // default Puzzle keeps a failed read from crashing the caller at this point.
    return r.ok() ? *r.puzzle : Puzzle{};
}

// One row of the table below: a text to parse and the full error it must give, with file name,
// line number and wording.
struct BadFile {
    // A std::string rather than a C string, because one row holds a NUL byte in the middle of its
    // text.
    std::string text;
    std::string expected; // the whole line the caller prints
};

// 65 piece names, for the file with one type too many.
std::string many_types() {
    std::string text = "box 4 4 4\n";
    // 26 capitals, 26 small letters, 10 digits and 3 signs make 65 different names, each a legal
    // one. A repeated or illegal name would bring up another error before the limit is reached.
    const std::string names =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%";
    // Each piece is the same single cube, so the file is also wrong as a list of identical pieces.
    // The table expects the message about types, which holds only while the reader counts types
    // before it compares pieces.
    for (const char n : names) text += std::string("piece ") + n + " : 0,0,0\n";
    return text;
}

// The table pins the line number as well as the words. A fault in one statement is reported at
// that statement, and one that shows only later goes back to the statement it concerns: a shape
// short of rows is reported at the shape line, a wrong total of cubes at the box line. A file with
// neither box nor shape is reported at its last line.
TEST(PuzzleFileTest, EveryBadFileGetsItsLineAndReason) {
    // Some rows depend on exact counts. The NUL row passes the length 29, as the literal would
    // otherwise end at the NUL, after 27 bytes. In the line-length row "box 2 1 1 # " is 12 bytes,
    // so MaxLineBytes + 1 - 12 more make a line one byte too long. The row with 200 and 57 copies
    // reaches 257 pieces, one over the limit, yet its 314 cubes stay below the 512 cells. In the
    // last row the pivot names B, but mirrored pieces merge B into A, so the message speaks of A.
    const std::vector<BadFile> cases{
        {"", "bad.txt:1: the file is empty: no box, shape or piece"},
        {"# nothing but a comment\n\n   \n",
         "bad.txt:1: the file is empty: no box, shape or piece"},
        {std::string("box 2 1 1\npiece A 2 : 0,0,0\0\n", 29),
         "bad.txt:2: a NUL byte: this is a binary file, not a puzzle"},
        {"box 2 1 1\nbrick A : 0,0,0\n",
         "bad.txt:2: unknown statement 'brick' (expected box, shape, piece, pivot, symmetry, "
         "mirror or one-sided)"},
        {"Box 2 1 1\n", "bad.txt:1: unknown statement 'Box' (expected box, shape, piece, pivot, "
                        "symmetry, mirror or one-sided)"},
        {"box 2 x 1\n", "bad.txt:1: box side 'x' is not a whole number"},
        {"box 2 1.5 1\n", "bad.txt:1: box side '1.5' is not a whole number"},
        {"box 2 99999999999 1\n", "bad.txt:1: box side '99999999999' is out of range (at most "
                                  "1000000)"},
        {"box 2 0 1\n", "bad.txt:1: box side 0: every side must be at least 1"},
        {"box -2 1 1\n", "bad.txt:1: box side -2: every side must be at least 1"},
        {"box 8 8 9\n", "bad.txt:1: box 8 8 9 has 576 cells, more than the 512 the engine handles"},
        {"box 1000000 1000000 1000000\n",
         "bad.txt:1: box 1000000 1000000 1000000 has 1000000000000000000 cells, more than the 512 "
         "the engine handles"},
        {"box 2 2\n", "bad.txt:1: box takes three numbers, the sides X Y Z, not 2"},
        {"box 2 1 1\npiece A 2 : 0,0,0\nbox 2 1 1\n",
         "bad.txt:3: a second box or shape statement (the first is on line 1)"},
        {"box 2 1 1\nshape 2 1 1\nxx\n",
         "bad.txt:2: a second box or shape statement (the first is on line 1)"},
        {"no box here\n", "bad.txt:1: unknown statement 'no' (expected box, shape, piece, pivot, "
                          "symmetry, mirror or one-sided)"},
        {"piece A : 0,0,0\n\n# the end\n", "bad.txt:3: no box or shape statement"},
        // Shapes and their rows.
        {"shape 2 2 1\nxx\npiece A : 0,0,0 1,0,0\n", "bad.txt:1: the shape takes 2 rows (Y*Z), "
                                                     "found 1"},
        {"piece A 2 : 0,0,0 1,0,0\nshape 2 2 1\nxx\n",
         "bad.txt:2: the shape takes 2 rows (Y*Z), found 1"},
        {"shape 2 1 1\nxx\nxx\npiece A : 0,0,0 1,0,0\n",
         "bad.txt:3: one row too many: the shape takes 1 row (Y*Z)"},
        {"box 2 1 1\nxx\n", "bad.txt:2: a row of x and . with no shape or drawing before it"},
        {"shape 3 1 1\nxx\n", "bad.txt:2: row 'xx' has 2 characters; the shape is 3 wide"},
        {"shape 3 1 1\nxox\n",
         "bad.txt:2: row 'xox' holds 'o': a row holds only x (a cell) and . (no cell)"},
        {"shape 3 1 1\nx x\n",
         "bad.txt:2: row 'x x' holds ' ': a row holds only x (a cell) and . (no cell)"},
        {"shape 2 1 1\n..\n", "bad.txt:1: the shape has no cell to fill (no x)"},
        {"shape 23 23 1\n", "bad.txt:1: shape 23 23 1 has 529 cells, more than the 512 the engine "
                          "handles"},
        // Pieces.
        {"box 2 1 1\npiece A :\n", "bad.txt:2: piece A has no cells"},
        {"box 2 1 1\npiece A 0,0,0 1,0,0\n",
         "bad.txt:2: piece needs ':' and its cells after the name, as in 'piece A : 0,0,0 1,0,0', "
         "or 'layers X Y Z' and rows"},
        {"box 2 1 1\npiece : 0,0,0 1,0,0\n", "bad.txt:2: piece needs a name"},
        {"box 2 1 1\npiece AB : 0,0,0 1,0,0\n",
         "bad.txt:2: piece name 'AB' must be one letter, digit or one of !$%&*+-=?@^_~"},
        {"box 2 1 1\npiece / : 0,0,0 1,0,0\n",
         "bad.txt:2: piece name '/' must be one letter, digit or one of !$%&*+-=?@^_~"},
        {"box 2 1 1\npiece A 1 2 : 0,0,0 1,0,0\n",
         "bad.txt:2: piece takes a name and at most a number of copies before ':', not '2'"},
        {"box 2 1 1\npiece A 0 : 0,0,0\n", "bad.txt:2: copies must be from 1 to 256, not 0"},
        {"box 8 8 8\npiece A 257 : 0,0,0\n", "bad.txt:2: copies must be from 1 to 256, not 257"},
        {"box 2 1 1\npiece A two : 0,0,0\n", "bad.txt:2: copies 'two' is not a whole number"},
        {"box 2 1 1\npiece A : 0,0\n", "bad.txt:2: cell '0,0' must be x,y,z: three whole numbers"},
        {"box 2 1 1\npiece A : 0,0,0,0\n",
         "bad.txt:2: cell '0,0,0,0' must be x,y,z: three whole numbers"},
        {"box 2 1 1\npiece A : 0, 0, 0\n",
         "bad.txt:2: cell '0,' must be x,y,z: three whole numbers"},
        {"box 2 1 1\npiece A : 0,a,0\n", "bad.txt:2: coordinate 'a' is not a whole number"},
        {"box 2 1 1\npiece A : 0,,0\n", "bad.txt:2: coordinate '' is not a whole number"},
        {"box 2 1 1\npiece A : 1,0,0 0,0,0 1,0,0\n",
         "bad.txt:2: cell '1,0,0' appears twice in piece A"},
        {"box 3 1 1\npiece A : 0,0,0 2,0,0\npiece B : 0,0,0\n",
         "bad.txt:2: piece A is not face-connected: its cubes must join face to face"},
        {"box 3 1 1\npiece A : 0,0,0 1,1,0\npiece B : 0,0,0\n",
         "bad.txt:2: piece A is not face-connected: its cubes must join face to face"},
        {"box 2 1 1\npiece A : 0,0,0 1,0,0 2,0,0\n",
         "bad.txt:2: piece A has 3 cubes, more than the 2 cells of the box"},
        {"box 2 2 1\npiece A : 0,0,0 1,0,0 2,0,0\npiece B : 0,0,0\n",
         "bad.txt:2: piece A fits nowhere in the box"},
        {"shape 3 2 1\nxxx\nx..\npiece A : 0,0,0 1,0,0 0,1,0 1,1,0\n",
         "bad.txt:4: piece A fits nowhere in the shape"},
        {"box 2 2 1\npiece A : 0,0,0 1,0,0 0,1,0\n",
         "bad.txt:1: the pieces have 3 cubes but the box has 4 cells"},
        {"shape 3 2 1\nxxx\nx..\npiece A 3 : 0,0,0 1,0,0\n",
         "bad.txt:1: the pieces have 6 cubes but the shape has 4 cells"},
        {"box 2 1 1\npiece A : 0,0,0\npiece A : 5,5,5\n",
         "bad.txt:3: a second piece named A (the first is on line 2)"},
        {"box 2 2 1\npiece A : 0,0,0 1,0,0\npiece B : 7,7,7 7,8,7\n",
         "bad.txt:3: piece B is piece A turned; identical pieces are one piece with copies, as in "
         "'piece A 2 : ...'"},
        {many_types(), "bad.txt:66: more than 64 piece types; the engine handles at most 64"},
        {"box 8 8 8\npiece A 200 : 0,0,0\npiece B 60 : 0,0,0 1,0,0\n",
         "bad.txt:3: more than 256 pieces in all, copies counted; the engine handles at most 256"},
        {"box 8 8 8\npiece A 200 : 0,0,0\npiece B 57 : 0,0,0 1,0,0\n",
         "bad.txt:3: more than 256 pieces in all, copies counted; the engine handles at most 256"},
        // Pieces drawn in layers.
        {"box 2 2 1\npiece A layers 2 2 1\nxx\n",
         "bad.txt:2: the drawing takes 2 rows (Y*Z), found 1"},
        {"box 1 1 1\npiece A layers 2 1 1\n..\n", "bad.txt:2: piece A has no cells (no x)"},
        {"box 2 1 1\npiece A layers 2 1\nxx\n",
         "bad.txt:2: layers takes three numbers, the sides X Y Z, not 2"},
        {"box 4 4 4\npiece A layers 8 8 9\n",
         "bad.txt:2: layers 8 8 9 has 576 cells, more than the 512 a piece may have"},
        {"box 2 1 1\npiece A layers 2 1 1\nx.x\n",
         "bad.txt:3: row 'x.x' has 3 characters; the drawing is 2 wide"},
        {"box 2 1 1\npiece A layers 2 1 1\nxx\nxx\n",
         "bad.txt:4: one row too many: the drawing takes 1 row (Y*Z)"},
        {"box 3 1 1\npiece A layers 3 1 1\nx.x\n",
         "bad.txt:2: piece A is not face-connected: its cubes must join face to face"},
        // Pivot and symmetry.
        {"box 1 1 1\npiece A : 0,0,0\npivot B\n",
         "bad.txt:3: pivot names piece B, which the file does not have"},
        {"box 1 1 1\nsymmetry B\npiece A : 0,0,0\n",
         "bad.txt:2: symmetry names piece B, which the file does not have"},
        {"box 1 1 1\npiece A : 0,0,0\npivot A\npivot A\n",
         "bad.txt:4: a second pivot statement (the first is on line 3)"},
        {"box 1 1 1\npiece A : 0,0,0\npivot A B\n", "bad.txt:3: pivot takes one piece name, not 2 "
                                                    "words"},
        {"box 1 1 1\npiece A : 0,0,0\nsymmetry\n",
         "bad.txt:3: symmetry takes one piece name, not 0 words"},
        {"box 2 1 1\npiece A 2 : 0,0,0\nsymmetry A\n",
         "bad.txt:3: symmetry piece A has 2 copies; the symmetry piece must occur once"},
        {"box 4 1 1\npiece A 2 : 0,0,0\npiece B : 0,0,0 1,0,0\npivot A\n",
         "bad.txt:4: pivot piece A has 2 copies; the pivot must occur once, since each of its "
         "placements is one work item"},
        {"box 3 3 1\npiece U : 0,0,0 2,0,0 0,1,0 1,1,0 2,1,0\npiece I : 0,0,0 1,0,0 2,0,0\n"
         "piece M : 0,0,0\nsymmetry U\n",
         "bad.txt:5: symmetry piece U has a placement that a rotation of the box leaves in place, "
         "so keeping one placement per class would not count each packing once"},
        // Lines, bytes and odd characters.
        {"box 2 1 1 # " + std::string(5000, 'x') + "\n",
         "bad.txt:1: line is longer than 4096 characters"},
        {"box 2 1 1 # " + std::string(MaxLineBytes + 1 - 12, 'x') + "\n",
         "bad.txt:1: line is longer than 4096 characters"},
        {"box 2 1 1\npiece A : -1000001,0,0 -1000000,0,0\n",
         "bad.txt:2: coordinate '-1000001' is out of range (at most 1000000)"},
        {"box 2 1 1\n\xff\xfe piece\n",
         "bad.txt:2: unknown statement '\\xff\\xfe' (expected box, shape, piece, pivot, "
         "symmetry, mirror or one-sided)"},
        {"box 2 1 1\npiece A : " + std::string(40, '7') + ",0,0\n",
         "bad.txt:2: coordinate '777777777777777777777777...' is out of range (at most 1000000)"},
        // The rules: a box that is not flat, a set that is not its own mirror image, a line
        // twice, words that are not rules, a one-sided piece standing out of the plane, and
        // two one-sided pieces that a turn in the plane makes one.
        {"box 2 2 2\none-sided\npiece D 4 : 0,0,0 1,0,0\n",
         "bad.txt:2: one-sided needs a flat box or shape, one cell thick along some axis; the "
         "box is 2 x 2 x 2"},
        {"mirror packings\nbox 2 2 2\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\npiece M 4 : 0,0,0\n",
         "bad.txt:1: mirror packings needs a set of pieces that is its own mirror image, but the "
         "mirror image of piece A (1 copy) is not among the pieces, so the mirror image of a "
         "packing would not be a packing of this puzzle"},
        {"mirror packings\nbox 2 2 4\npiece A 2 : 0,0,0 1,0,0 0,1,0 0,1,1\n"
         "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\npiece M 4 : 0,0,0\n",
         "bad.txt:1: mirror packings needs a set of pieces that is its own mirror image, but the "
         "mirror image of piece A (2 copies) is not among the pieces, so the mirror image of a "
         "packing would not be a packing of this puzzle"},
        {"box 1 1 1\nmirror pieces\npiece M : 0,0,0\n# again\nmirror pieces\n",
         "bad.txt:5: a second mirror pieces statement (the first is on line 2)"},
        {"one-sided\nbox 2 1 1\nmirror pieces\npiece M 2 : 0,0,0\n",
         "bad.txt:3: one-sided and mirror pieces cannot both hold: a flat piece's mirror image "
         "is the piece turned over"},
        {"one-sided\none-sided\nbox 1 1 1\npiece M : 0,0,0\n",
         "bad.txt:2: a second one-sided statement (the first is on line 1)"},
        {"box 1 1 1\nmirror\npiece M : 0,0,0\n",
         "bad.txt:2: mirror takes one word, 'packings' or 'pieces'"},
        {"box 1 1 1\nmirror images\npiece M : 0,0,0\n",
         "bad.txt:2: mirror takes one word, 'packings' or 'pieces', not 'images'"},
        {"box 1 1 1\nmirror pieces packings\npiece M : 0,0,0\n",
         "bad.txt:2: mirror takes one word, 'packings' or 'pieces', not 'pieces'"},
        {"box 1 1 1\none-sided pieces\npiece M : 0,0,0\n",
         "bad.txt:2: one-sided takes no words, not 'pieces'"},
        {"box 1 1 1\nMirror packings\npiece M : 0,0,0\n",
         "bad.txt:2: unknown statement 'Mirror' (expected box, shape, piece, pivot, symmetry, "
         "mirror or one-sided)"},
        {"one-sided\nbox 3 2 1\npiece L : 0,0,0 1,0,0 0,0,1\npiece M 3 : 0,0,0\n",
         "bad.txt:3: piece L does not lie flat in the plane of the box: a one-sided piece is "
         "drawn as it lies, one layer thick in the plane of the box"},
        {"one-sided\nbox 3 2 1\npiece L : 0,0,0 0,1,0 1,0,0\npiece J : 0,0,0 0,1,0 1,1,0\n",
         "bad.txt:4: piece J is piece L turned; identical pieces are one piece with copies, as "
         "in 'piece L 2 : ...'"},
        {"mirror pieces\nbox 2 2 3\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
         "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\npiece M 4 : 0,0,0\npivot B\n",
         "bad.txt:6: pivot piece A has 2 copies; the pivot must occur once, since each of its "
         "placements is one work item"},
    };
    // The checks in this loop are EXPECTs, so one wrong message does not hide the rows after it.
    // The text of the row is printed with a failure, as the rows have no names of their own.
    for (const BadFile& c : cases) {
        // The text is handed over directly. The name only labels the error, and it has to be the
        // "bad.txt" with which the expected lines begin.
        const PuzzleRead r = parse_puzzle(c.text, "bad.txt");
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error.text(), c.expected) << c.text;
    }
}

// Each limit is reached, not only passed: a line of exactly 4096 bytes, 64 pieces, a
// coordinate of -1000000.
TEST(PuzzleFileTest, EveryLimitItselfIsAccepted) {
    // The opening "box 2 1 1 # " is 12 bytes long and the filler makes up the rest. The filler
    // sits in a comment, so the length of the line is the only thing under test.
    const std::string longest_line = "box 2 1 1 # " + std::string(MaxLineBytes - 12, 'x');
    // Guards the 12 above. If the opening words are edited and the number is not, the line would
    // miss the limit and the test would no longer prove anything about it.
    ASSERT_EQ(longest_line.size(), MaxLineBytes);
    // The second text has 256 copies of one cube in 8 * 8 * 4 = 256 cells, so it meets the limit
    // on copies and the limit on pieces in all while still filling the box. The third uses the
    // lowest coordinate, with a neighbour at -999999 so that the two cubes join face to face.
    for (const std::string& text :
         std::vector<std::string>{longest_line + "\npiece A : 0,0,0 1,0,0\n",
                                  std::string("box 8 8 4\npiece A 256 : 0,0,0\n"),
                                  "box 2 1 1\npiece A : -1000000,0,0 -999999,0,0\n"}) {
        const PuzzleRead r = parse_puzzle(text, "edge.txt");
        EXPECT_TRUE(r.ok()) << r.error.text();
    }
}

// The rule lines, anywhere after the comments: what they let a piece be, and the pieces
// that mirrored placement makes one type.
TEST(PuzzleFileTest, RulesReadIntoThePuzzle) {
    // A and B are mirror images of each other. With no rule line they stay two types, and the
    // cubes add up to 4 + 4 + 4 = 12, the cells of a 2 x 2 x 3 box.
    const Puzzle plain = read_ok("box 2 2 3\npiece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
                                 "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\npiece M 4 : 0,0,0\n");
    EXPECT_FALSE(plain.rules.any());
    // The same pieces under both rules. One rule line stands between pieces, indented and with a
    // comment behind it, to show that a rule also governs the pieces listed before it.
    const Puzzle both = read_ok("# comment\nbox 2 2 3\nmirror packings\n"
                                "piece A : 0,0,0 1,0,0 0,1,0 0,1,1\n"
                                "piece B : 0,0,0 1,0,0 0,1,0 1,0,1\n"
                                "  mirror pieces   # after a piece\npiece M 4 : 0,0,0\n");
    EXPECT_TRUE(both.rules.mirror_packings);
    EXPECT_TRUE(both.rules.mirror_pieces);
    EXPECT_FALSE(both.rules.one_sided);
    // An ASSERT, because the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(both.pieces.size(), 2U) << "A and its mirror image B are one type";
    // The merged type keeps the name of the piece listed first.
    EXPECT_EQ(both.pieces[0].name, 'A');
    // One copy of A and one of B are added up when the two types become one.
    EXPECT_EQ(both.pieces[0].copies, 2);
    // M was third in the file and moves up to index 1, because B no longer has an entry of its
    // own. Its four copies are untouched.
    EXPECT_EQ(both.pieces[1].copies, 4);
    // One-sided, a piece and its mirror image are two pieces; the box may be flat in any axis.
    const Puzzle flat = read_ok("one-sided\nbox 1 4 2\npiece L : 0,0,0 0,1,0 0,2,0 0,2,1\n"
                                "piece J : 0,0,0 0,1,0 0,2,0 0,0,1\n");
    EXPECT_TRUE(flat.rules.one_sided);
    // L and J would be one piece if either could be turned over. Under the one-sided rule only
    // turns within the plane count, so they are not reported as identical.
    EXPECT_EQ(flat.pieces.size(), 2U);
}

TEST(PuzzleFileTest, TooLargeTextIsRefusedBeforeItIsRead) {
    // Valid lines all the way, so only the size can be the reason.
    std::string text = "box 2 1 1\npiece A 2 : 0,0,0\n";
    while (text.size() <= MaxFileBytes) text += "# filler\n";
    // The loop above stops at the first length over the limit. A filler line is 9 bytes long, so
    // the text is too large by less than one line.
    const PuzzleRead r = parse_puzzle(text, "big.txt");
    ASSERT_FALSE(r.ok());
    // Compares the message alone, without file name and line. The line gets its own looser check
    // below.
    EXPECT_EQ(r.error.message,
              "the file is larger than 1048576 bytes, the most a puzzle file may hold");
    EXPECT_GT(r.error.line, 100000);

    // Cuts the same text to exactly the limit. The cut falls inside a filler line, which stays a
    // comment, so the puzzle itself is unchanged.
    text.resize(MaxFileBytes);
    // Overwrites the last byte instead of adding one, which would take the text over the limit
    // again.
    text.back() = '\n';
    EXPECT_TRUE(parse_puzzle(text, "big.txt").ok()) << "exactly the limit is allowed";
}

TEST(PuzzleFileTest, FilesThatCannotBeReadSayWhyWithoutALine) {
    // When nothing could be read there is no line to point to, so the text goes from the path
    // straight to the reason. The wording after the second colon is the system's own message for a
    // file that does not exist.
    const PuzzleRead missing = read_puzzle_file("/nonexistent/dir/p.txt");
    EXPECT_EQ(missing.error.text(),
              "/nonexistent/dir/p.txt: cannot be opened: No such file or directory");
    // A directory exists, so "No such file" would mislead. The reader has to tell it apart from a
    // file and say so.
    EXPECT_EQ(read_puzzle_file(CUBEPACK_PUZZLES_DIR).error.text(),
              std::string(CUBEPACK_PUZZLES_DIR) + ": is a directory, not a puzzle file");
    // An endless device is cut off at the limit instead of filling memory.
    const PuzzleRead zero = read_puzzle_file("/dev/zero");
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error.text(), "/dev/zero:1: the file is larger than 1048576 bytes, the most a "
                                 "puzzle file may hold");

    // The same limit again, now through read_puzzle_file and a real file on disk.
    const std::filesystem::path big = std::filesystem::temp_directory_path() / "cubepack_big.txt";
    {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // read back. Without that, the last bytes could still be in its buffer. Binary mode keeps
        // each line end at one byte, on which the count below depends.
        std::ofstream out(big, std::ios::binary);
        out << "box 2 1 1\npiece A 2 : 0,0,0\n";
        // Each filler line is 8 bytes, so the loop alone writes MaxFileBytes, and the 28 bytes of
        // the two statements take the file over the limit.
        for (std::size_t i = 0; i < MaxFileBytes / 8; ++i) out << "#      \n";
    }
    EXPECT_EQ(read_puzzle_file(big.string()).error.line, 131071);
    // Reached even when the check above fails, since that is an EXPECT. An ASSERT there would
    // leave the file behind in the temporary directory.
    std::filesystem::remove(big);
}

TEST(PuzzleFileTest, LayoutCommentsAndOrderDoNotMatter) {
    // The reference form: the target has 3 + 2 = 5 cells, which the 3 cubes of A and the 2 of B
    // fill.
    const Puzzle plain = read_ok("shape 3 2 1\nxxx\nxx.\n"
                                 "piece A : 0,0,0 1,0,0 0,1,0\n"
                                 "piece B : 0,0,0 1,0,0\n"
                                 "pivot B\n"
                                 "symmetry A\n");
    // Tabs, CR LF endings, comments between rows and after statements, no space around ':',
    // the pieces and choices before the shape, and the pieces moved and listed in another order.
    const Puzzle loose = read_ok("# a test\r\n"
                                 "\tsymmetry A   # chosen\r\n"
                                 "pivot B\r\n"
                                 "piece B:-4,7,2 -3,7,2\r\n"
                                 "  piece  A  1  :  5,5,5\t6,5,5   5,6,5  \r\n"
                                 "\r\n"
                                 "shape 3 2 1 # the target\r\n"
                                 "  xxx  \r\n"
                                 "# between rows\r\n"
                                 "\r\n"
                                 "xx. # the last row\r\n");
    // The shape comes after the pieces in the loose text, so the box is right only if pieces can
    // be read before their target is known.
    EXPECT_EQ(loose.box, plain.box);
    EXPECT_EQ(loose.target, plain.target);
    ASSERT_EQ(loose.pieces.size(), 2U);
    // Pieces keep the order of the file, so the two lists are crossed in the comparisons below: B
    // is first here and second in the plain text.
    EXPECT_EQ(loose.pieces[0].name, 'B');
    // Cubes are compared after the reader has moved the piece to the origin: -4,7,2 and -3,7,2
    // become 0,0,0 and 1,0,0.
    EXPECT_EQ(loose.pieces[0].cubes, plain.pieces[1].cubes);
    EXPECT_EQ(loose.pieces[1].cubes, plain.pieces[0].cubes);
    // Pivot and symmetry are kept as indexes into the list of pieces, not as names. Both
    // statements come before the pieces here, so the names can be looked up only once the pieces
    // are known. B is at index 0 and A at index 1.
    EXPECT_EQ(loose.pivot, 0);
    EXPECT_EQ(loose.symmetry, 1);
    // The puzzles differ in the order of their pieces and so in both indexes, yet their normal
    // forms must be equal.
    EXPECT_EQ(normal_form(loose), normal_form(plain));
}

TEST(PuzzleFileTest, ShapeRowsAndDrawingsFollowTheCellNumbering) {
    // Rows go layer by layer from z = 0, within a layer from y = 0; cell x + X*y + X*Y*z.
    const Puzzle p = read_ok("shape 3 2 2\n"
                             "xx.\n"
                             ".x.\n"
                             "...\n"
                             ".xx\n"
                             "piece A layers 2 2 2\n"
                             "x.\n"
                             "..\n"
                             "xx\n"
                             ".x\n"
                             "piece B : 0,0,0\n");
    // With X = 3 and Y = 2, the first row sets cells 0 and 1, and the x in the second row is 1 + 3
    // * 1 = 4. The last row has y = 1 and z = 1, so its two cells are 1 + 3 + 6 = 10 and 2 + 3 + 6
    // = 11.
    EXPECT_EQ(p.target, (1ULL << 0) | (1ULL << 1) | (1ULL << 4) | (1ULL << 10) | (1ULL << 11));
    // Only 5 of the 12 cells are to be filled.
    EXPECT_FALSE(p.fills_box());
    // The drawing is read as the shape is, with x running fastest, then y, then z. Its third row
    // "xx" is y = 0 in layer z = 1 and gives 0,0,1 and 1,0,1. The vectors are compared element by
    // element, so the order of the cubes counts.
    const std::vector<Cube> a{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    EXPECT_EQ(p.pieces[0].cubes, a);
    EXPECT_EQ(p.pieces[1].cubes, (std::vector<Cube>{{0, 0, 0}}));

    // What counts is the cells, not the keyword: a shape with an x in each place is as good as a
    // box.
    EXPECT_TRUE(read_ok("shape 2 1 1\nxx\npiece D : 0,0,0 1,0,0\n").fills_box());
}

// What each example must read as: its box, cells to fill, types and pieces in all.
struct Example {
    std::string file;
    BoxSize box;
    // The cells to fill, which can be fewer than the volume of the box: the 8 x 8 board with a
    // hole has 60, not 64.
    int cells;
    // Distinct pieces after any merging by the rules. Where mirrored pieces are allowed, the seven
    // Soma pieces make 6 types.
    std::size_t types;
    // Copies counted: six copies of one domino are 1 type and 6 pieces.
    int pieces;
};

TEST(PuzzleFileTest, EveryExampleReads) {
    // The figures are written out by hand instead of being taken from the reader, so a change in
    // either an example or the reader shows up here.
    const std::vector<Example> examples{
        {"builtin-3x4x5.txt", {3, 4, 5}, 60, 12, 12},
        {"soma-3x3x3.txt", {3, 3, 3}, 27, 7, 7},
        {"pentominoes-6x10.txt", {6, 10, 1}, 60, 12, 12},
        {"pentominoes-3x20.txt", {3, 20, 1}, 60, 12, 12},
        {"pentominoes-8x8-hole.txt", {8, 8, 1}, 60, 12, 12},
        {"pentominoes-3x4x5.txt", {3, 4, 5}, 60, 12, 12},
        {"tetracubes-2x4x4.txt", {2, 4, 4}, 32, 8, 8},
        {"dominoes-2x2x3.txt", {2, 2, 3}, 12, 1, 6},
        {"symmetric-3x3x1.txt", {3, 3, 1}, 9, 3, 3},
        {"soma-3x3x3-mirror.txt", {3, 3, 3}, 27, 7, 7},
        {"soma-mirror-pieces-3x3x3.txt", {3, 3, 3}, 27, 6, 7}, // A and B: one type
        {"one-sided-pentominoes-3x30.txt", {3, 30, 1}, 90, 18, 18},
        {"p-pentacubes-5x3x3.txt", {5, 3, 3}, 45, 1, 9},
    };
    // Beyond the reader's 64 cells: tests/transfer_matrix_test.cpp reads them for now.
    const std::vector<std::string> wide{"dominoes-3x22.txt",    "dominoes-3x23-hole.txt",
                                        "trominoes-3x3x8.txt",  "trominoes-2x66.txt",
                                        "trominoes-2x3x22.txt", "heptominoes-24x16.txt"};
    // Counts the .txt files directly in the directory, without going into subdirectories.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CUBEPACK_PUZZLES_DIR))
        files += entry.path().extension() == ".txt" ? 1 : 0;
    // A new example has to be entered in one of the two lists or this fails. Only the numbers are
    // compared, and the files in the second list are not opened here.
    EXPECT_EQ(files, examples.size() + wide.size())
        << "an example in puzzles/ that this test does not read";
    for (const Example& e : examples) {
        const PuzzleRead r = read_puzzle_file(example(e.file));
        // An ASSERT, because the checks below dereference the puzzle. The first file that cannot
        // be read therefore ends the test.
        ASSERT_TRUE(r.ok()) << r.error.text();
        EXPECT_EQ(r.puzzle->box, e.box) << e.file;
        // The set bits of the target are counted, so a hole lowers this number but leaves the box
        // as it is.
        EXPECT_EQ(r.puzzle->target.count(), e.cells) << e.file;
        EXPECT_EQ(r.puzzle->pieces.size(), e.types) << e.file;
        EXPECT_EQ(r.puzzle->piece_count(), e.pieces) << e.file;
    }
}

TEST(PuzzleFileTest, BuiltInFileHoldsTheEnginePiecesAsTheEngineDrawsThem) {
    const PuzzleRead r = read_puzzle_file(example("builtin-3x4x5.txt"));
    ASSERT_TRUE(r.ok()) << r.error.text();
    const Puzzle& p = *r.puzzle;
    // Both lists are walked with one index below, so they must have the same length before the
    // loop starts.
    ASSERT_EQ(p.pieces.size(), Catalogue.size());
    for (std::size_t k = 0; k < Catalogue.size(); ++k) {
        // The names follow the catalogue order, A for index 0, B for index 1 and so on. Swapping
        // two pieces in the file would break this even if the puzzle stayed the same.
        EXPECT_EQ(p.pieces[k].name, static_cast<char>('A' + k));
        // Rebuilds the mask of the engine from the cubes in the file, one bit per cube. The order
        // in which the file lists the cubes of a piece therefore makes no difference.
        std::uint64_t bits = 0;
        for (const Cube& c : p.pieces[k].cubes)
            bits |= std::uint64_t{1} << local_bit(c.x, c.y, c.z);
        // Equal bits mean the same orientation as well as the same piece. A piece drawn turned in
        // the file would fail here.
        EXPECT_EQ(bits, Catalogue[k].shape_bits) << "piece " << k;
    }
    EXPECT_EQ(p.symmetry, SymmetryPiece);
    // An index into the pieces, so 10 is the piece named K.
    EXPECT_EQ(p.pivot, 10);
}

TEST(PuzzleFileTest, DrawnPentominoesAreTheListedOnes) {
    const PuzzleRead listed = read_puzzle_file(example("pentominoes-6x10.txt"));
    const PuzzleRead drawn = read_puzzle_file(example("pentominoes-8x8-hole.txt"));
    // Both reads are checked at once, since the lines below dereference both puzzles.
    ASSERT_TRUE(listed.ok() && drawn.ok());
    ASSERT_EQ(listed.puzzle->pieces.size(), drawn.puzzle->pieces.size());
    // Pieces are paired by index, so both files have to list them in the same order.
    for (std::size_t i = 0; i < listed.puzzle->pieces.size(); ++i) {
        EXPECT_EQ(drawn.puzzle->pieces[i].name, listed.puzzle->pieces[i].name);
        // Compares the cubes as read, not up to rotation, so a piece has to be given in the same
        // orientation in both files.
        EXPECT_EQ(drawn.puzzle->pieces[i].cubes, listed.puzzle->pieces[i].cubes)
            << listed.puzzle->pieces[i].name;
    }
}

} // namespace
} // namespace cubepack::puzzle
