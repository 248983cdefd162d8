// `cubepack check` and `cubepack show` run as programs: messages, summaries, exit statuses,
// the drawing of a known packing and an SVG picture that rsvg-convert accepts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pieces/placements.h"
#include "child_process.h"
#include "packing_support.h"

namespace cubepack {
namespace {

using test::ChildRun;
using test::read_file;
using test::run_child;
using test::run_cubepack;
using test::with_env;
using test::with_stdin;

std::string scratch(const std::string& what) {
    return test::scratch_path(what.c_str());
}

std::string write_scratch(const std::string& what, const std::string& bytes) {
    const std::string path = scratch(what);
    test::write_file(path, bytes);
    return path;
}

constexpr const char* Known = "AAABCFFFFHHFAJABCEBEEBHHJJJGCIGEEBKHGCJGCIGIIKKKDLLDDLDLLDKL";

// The board's own half turn about y, applied piece by piece to a packing's text.
std::string turned_about_y(const std::string& text) {
    std::string out(text.size(), '?');
    for (int k = 0; k < PieceCount; ++k) {
        std::uint64_t cells = 0;
        for (int c = 0; c < CellCount; ++c)
            if (text[static_cast<std::size_t>(c)] == 'A' + k) cells |= std::uint64_t{1} << c;
        const std::uint64_t image = half_turn_about_y(CellSet::from_bits(cells)).bits();
        for (int c = 0; c < CellCount; ++c)
            if ((image >> c & 1U) != 0)
                out[static_cast<std::size_t>(c)] = static_cast<char>('A' + k);
    }
    return out;
}

TEST(CheckCommand, DistinctValidPackingsPass) {
    test::SmallPacker packer;
    const std::vector<std::string> found = packer.first(5);
    // CRLF on one line and no newline after the last: both are fine.
    const std::string input =
        found[0] + "\n" + found[1] + "\r\n" + found[2] + "\n" + found[3] + "\n" + found[4];
    const ChildRun run = run_cubepack({"check"}, with_stdin(input));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "5 lines read: 5 valid, 0 invalid, 0 duplicates\n");
    EXPECT_EQ(run.err, "");
}

TEST(CheckCommand, EveryBadLineIsOneMessageWithItsPlace) {
    const std::string known = Known;
    std::string twice = known;
    twice[0] = 'B';
    const std::string input = known + "\n" +                                         // 1 valid
                              known.substr(0, 59) + "\n" +                           // 2
                              std::string(1 << 20, 'A') + "\n" +                     // 3 a megabyte
                              "\n" +                                                 // 4
                              known.substr(0, 10) + '\0' + known.substr(11) + "\n" + // 5
                              twice + "\n" +                                         // 6
                              turned_about_y(known) + "\n" +                         // 7
                              known; // 8, no final newline
    const std::string path = write_scratch("bad.txt", input);
    const ChildRun run = run_cubepack({"check", path});
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "8 lines read: 1 valid, 5 invalid, 2 duplicates\n");
    EXPECT_EQ(run.err,
              path + ":2: too short: 59 letters, a packing has 60\n" + path +
                  ":3: line too long: 1048576 bytes, more than a packing's 60 letters; skipped\n" +
                  path + ":4: empty line\n" + path +
                  ":5: column 11: a NUL byte where a piece letter A to L belongs\n" + path +
                  ":6: cell counts do not match the pieces: A covers 4 cells but has 5 cubes; "
                  "B covers 6 cells but has 5 cubes\n" +
                  path + ":7: duplicate of line 1 (turned a half turn about y)\n" + path +
                  ":8: duplicate of line 1 (the same packing)\n");
}

// A file that cannot be read is exit 2 and stops nothing: the other inputs are still checked,
// and repeats are found across inputs.
TEST(CheckCommand, UnreadableInputsAreReportedAndTheRestChecked) {
    const std::string good = write_scratch("good.txt", std::string(Known) + "\n");
    const std::string missing = scratch("missing.txt");
    const std::string dir = ::testing::TempDir();
    const ChildRun run =
        run_cubepack({"check", missing, good, dir, "-"}, with_stdin(turned_about_y(Known) + "\n"));
    std::remove(good.c_str());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "2 lines read: 1 valid, 0 invalid, 1 duplicate\n");
    EXPECT_EQ(run.err, missing + ": cannot open: No such file or directory\n" + dir +
                           ": cannot read: Is a directory\n" + "<stdin>:1: duplicate of " + good +
                           ":1 (turned a half turn about y)\n");
}

TEST(CheckCommand, EmptyInputIsAProblem) {
    const ChildRun run = run_cubepack({"check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0 lines read: 0 valid, 0 invalid, 0 duplicates\n");
    EXPECT_EQ(run.err, "<stdin>: empty, no packings to check\n");
}

// The known packing layer by layer: x across, y up, z = 0 on the left. Piece A, for one, is
// the catalogue's own piece 0: the row y = 0 of layer 0 and the two ends of that row above.
constexpr const char* KnownDrawing = "z=0     z=1     z=2     z=3     z=4\n"
                                     "H H F   B H H   B K H   K K K   D K L\n"
                                     "F F F   B E E   G E E   G I I   D L L\n"
                                     "B C F   B C E   G C I   G C I   D D L\n"
                                     "A A A   A J A   J J J   G C J   D L L\n";

TEST(ShowCommand, DrawsTheFiveLayers) {
    const ChildRun run = run_cubepack({"show", Known});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, KnownDrawing);
    EXPECT_EQ(run.err, "");

    // From standard input, one drawing a line, an empty line between them.
    const ChildRun piped = run_cubepack({"show"}, with_stdin(std::string(Known) + "\r\n" + Known));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, std::string(KnownDrawing) + "\n" + KnownDrawing);
}

TEST(ShowCommand, ColoursOnlyWhenAsked) {
    // Standard output is a file here, so auto means no colour, as does NO_COLOR.
    EXPECT_EQ(run_cubepack({"show", Known}).out, KnownDrawing);
    EXPECT_EQ(run_cubepack({"show", "--color", "auto", Known}, with_env({"NO_COLOR=1"})).out,
              KnownDrawing);
    EXPECT_EQ(run_cubepack({"show", "--color", "never", Known}).out, KnownDrawing);

    const ChildRun run = run_cubepack({"show", "--color", "always", Known});
    EXPECT_EQ(run.status, 0);
    // Each letter on its piece's background (A red, 203), the layout unchanged.
    EXPECT_NE(run.out.find("\x1b[30;48;5;203mA\x1b[0m \x1b[30;48;5;203mA\x1b[0m"),
              std::string::npos);
    std::string plain;
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        if (run.out[i] == '\x1b') {
            i = run.out.find('m', i);
            continue;
        }
        plain += run.out[i];
    }
    EXPECT_EQ(plain, KnownDrawing);

    EXPECT_EQ(run_cubepack({"show", "--color", "sometimes", Known}).status, 2);
}

TEST(ShowCommand, BadPackingsNameTheirPlaceAndExit2) {
    const ChildRun args = run_cubepack({"show", Known, "ABC"});
    EXPECT_EQ(args.status, 2);
    EXPECT_EQ(args.out, "") << "nothing is drawn when an argument is bad";
    EXPECT_EQ(args.err, "cubepack: argument 2: too short: 3 letters, a packing has 60\n");

    const ChildRun piped = run_cubepack({"show"}, with_stdin(std::string(Known) + "\nXYZ\n"));
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.out, KnownDrawing);
    EXPECT_EQ(piped.err, "<stdin>:2: column 1: 'X' where a piece letter A to L belongs\n");

    const ChildRun none = run_cubepack({"show"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "cubepack: no packing to show: give one as an argument or on <stdin>\n");
}

bool have_rsvg_convert() {
    return run_child("rsvg-convert", {"--version"}).status == 0;
}

TEST(ShowCommand, SvgPictureConvertsWithRsvg) {
    if (!have_rsvg_convert()) {
        if (std::getenv("CI") != nullptr) FAIL() << "rsvg-convert is needed in CI (librsvg2-bin)";
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    }
    const std::string svg = scratch("picture.svg");
    const std::string png = scratch("picture.png");
    const ChildRun run = run_cubepack({"show", Known, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, KnownDrawing);
    EXPECT_NE(read_file(svg).find(std::string("<title>Packing ") + Known + "</title>"),
              std::string::npos);

    const ChildRun convert = run_child("rsvg-convert", {"--format=png", "-o", png, svg});
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(convert.err, "");
    EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
    std::remove(svg.c_str());
    std::remove(png.c_str());
}

TEST(ShowCommand, SvgTakesOnePackingAndAWritableFile) {
    const std::string svg = scratch("two.svg");
    const ChildRun two = run_cubepack({"show", Known, Known, "--svg", svg});
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.err, "cubepack: --svg draws one packing, 2 were given\n");

    const std::string nowhere = scratch("no-such-dir") + "/picture.svg";
    const ChildRun unwritable = run_cubepack({"show", Known, "--svg", nowhere});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "cubepack: " + nowhere + ": cannot write: No such file or directory\n");
}

std::string example(const std::string& name) {
    return std::string(CUBEPACK_PUZZLES_DIR) + "/" + name;
}

TEST(CheckCommand, PuzzleFilePackingsAreCheckedUnderItsRotations) {
    const std::string dominoes = example("dominoes-2x2x3.txt");
    // Line 2 is line 1 turned a half turn about z, its copies numbered anew; line 4 is line 1
    // with two identical dominoes swapped, the same packing written wrong.
    const std::string input = "DDabccabddee\n"
                              "DabbDaccddee\n"
                              "DDaabbccddee\n"
                              "DDbaccbaddee\n"
                              "DDaabbccdd\n"
                              "DDabccabddee\n";
    const ChildRun run = run_cubepack({"check", "--puzzle", dominoes}, with_stdin(input));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "6 lines read: 2 valid, 2 invalid, 2 duplicates\n");
    EXPECT_EQ(run.err,
              "<stdin>:2: duplicate of line 1 (turned a half turn about z)\n"
              "<stdin>:4: copies of D out of order: a has its lowest cell at 3, b at 2; the "
              "copies are written D, a, b, ... in the order of their lowest cells\n"
              "<stdin>:5: too short: 10 letters, a packing has 12\n"
              "<stdin>:6: duplicate of line 1 (the same packing)\n");

    const std::string hole = example("pentominoes-8x8-hole.txt");
    const ChildRun long_line =
        run_cubepack({"check", "--puzzle", hole}, with_stdin(std::string(5000, '.')));
    EXPECT_EQ(long_line.err, "<stdin>:1: line too long: 5000 bytes, more than a packing's 64 "
                             "characters; skipped\n");
}

// The engine's list and the checker share no code: every line the one writes for a puzzle,
// the other takes as a distinct packing, and a list of every packing holds the same ones
// with all their rotated copies.
TEST(CheckCommand, TakesEveryLineThatListWritesForAPuzzle) {
    struct Case {
        const char* file;
        std::uint64_t orbits;
        std::uint64_t all;
    };
    for (const Case& c :
         {Case{"dominoes-2x2x3.txt", 7, 32}, Case{"symmetric-3x3x1.txt", 2, 8},
          Case{"soma-3x3x3.txt", 480, 11520}, Case{"tetracubes-2x4x4.txt", 1390, 11120},
          Case{"pentominoes-6x10.txt", 2339, 9356}, Case{"pentominoes-3x20.txt", 2, 8},
          Case{"pentominoes-8x8-hole.txt", 65, 520}, Case{"p-pentacubes-5x3x3.txt", 306, 2448}}) {
        const std::string puzzle = example(c.file);
        const ChildRun list = run_cubepack({"list", "-j", "2", "--puzzle", puzzle});
        ASSERT_EQ(list.status, 0) << c.file << ": " << list.err;
        const ChildRun run = run_cubepack({"check", "--puzzle", puzzle}, with_stdin(list.out));
        EXPECT_EQ(run.status, 0) << c.file;
        EXPECT_EQ(run.out, std::to_string(c.orbits) + " lines read: " + std::to_string(c.orbits) +
                               " valid, 0 invalid, 0 duplicates\n");
        EXPECT_EQ(run.err, "") << c.file;

        const ChildRun all = run_cubepack({"list", "-j", "2", "--all", "--puzzle", puzzle});
        ASSERT_EQ(all.status, 0) << c.file << ": " << all.err;
        const ChildRun copies = run_cubepack({"check", "--puzzle", puzzle}, with_stdin(all.out));
        EXPECT_EQ(copies.out, std::to_string(c.all) + " lines read: " + std::to_string(c.orbits) +
                                  " valid, 0 invalid, " + std::to_string(c.all - c.orbits) +
                                  " duplicates\n");
        // check --all takes list --all's lines as they are: every rotated copy is a packing.
        const ChildRun every =
            run_cubepack({"check", "--all", "--puzzle", puzzle}, with_stdin(all.out));
        EXPECT_EQ(every.status, 0) << c.file << ": " << every.err;
        EXPECT_EQ(every.out, std::to_string(c.all) + " lines read: " + std::to_string(c.all) +
                                 " valid, 0 invalid, 0 duplicates\n");
        const std::string first = all.out.substr(0, all.out.find('\n') + 1);
        const ChildRun again =
            run_cubepack({"check", "--all", "--puzzle", puzzle}, with_stdin(all.out + first));
        EXPECT_EQ(again.status, 1) << c.file;
        EXPECT_EQ(again.err, "<stdin>:" + std::to_string(c.all + 1) +
                                 ": duplicate of line 1 (the same packing)\n");
    }
}

// Pieces of one place only are put down before the job, and the rest is counted in a box of
// its own, turned into its own engine order: its lines must still land on the file's cells,
// the forced pieces among them. Here the X and the V each fit only their pocket, and the
// strip of dominoes, 2 across and 5 along the drawing's short side, is turned once for the
// whole and once more for the rest: F(6) = 8 tilings, no rotation but the identity.
TEST(CheckCommand, TakesTheLinesOfAJobWhosePiecesOfOnePlaceGoFirst) {
    const std::string puzzle = write_scratch("forced.txt",
                                             "shape 9 6 1\n"
                                             "xx.......\n"
                                             "xx..x....\n"
                                             "xx.xxx...\n"
                                             "xx..x.x..\n"
                                             "xx....x..\n"
                                             "......xxx\n"
                                             "piece X : 1,0,0 0,1,0 1,1,0 2,1,0 1,2,0\n"
                                             "piece V : 0,0,0 1,0,0 2,0,0 0,1,0 0,2,0\n"
                                             "piece d 5 : 0,0,0 1,0,0\n");
    const ChildRun info = run_cubepack({"info", "--puzzle", puzzle});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("engine        2 x 5 x 1"), std::string::npos) << info.out;
    for (const bool all : {false, true}) {
        std::vector<std::string> args{"list", "-j", "2", "--puzzle", puzzle};
        if (all) args.emplace_back("--all");
        const ChildRun list = run_cubepack(args);
        ASSERT_EQ(list.status, 0) << all << ": " << list.err;
        const ChildRun run =
            run_cubepack({"check", "--all", "--puzzle", puzzle}, with_stdin(list.out));
        EXPECT_EQ(run.status, 0) << all << ": " << run.err;
        EXPECT_EQ(run.out, "8 lines read: 8 valid, 0 invalid, 0 duplicates\n") << all;
    }
    std::remove(puzzle.c_str());
}

// The same for the heavy examples (the built-in puzzle's whole list is checked against its
// file in the list tests). The lines are the counts too: 7880 is twice the published 3940,
// which merges mirror images (no packing here is its own mirror image).
TEST(CheckCommand, TakesEveryLineThatListWritesForTheHeavyExamplesSlow) {
    for (const auto& [file, packings] : {std::pair{"pentominoes-3x4x5.txt", 7880}}) {
        const std::string puzzle = example(file);
        const ChildRun list = run_cubepack({"list", "--puzzle", puzzle});
        ASSERT_EQ(list.status, 0) << file << ": " << list.err;
        const ChildRun run = run_cubepack({"check", "--puzzle", puzzle}, with_stdin(list.out));
        EXPECT_EQ(run.out, std::to_string(packings) + " lines read: " + std::to_string(packings) +
                               " valid, 0 invalid, 0 duplicates\n")
            << file << ": " << run.err;
    }
}

TEST(CheckCommand, BadPuzzleFilesStopBeforeAnyLine) {
    const std::string bad = write_scratch("bad-puzzle.txt", "box 2 2 1\npiece D : 0,0,0 2,0,0\n");
    const std::string missing = scratch("no-puzzle.txt");
    for (const std::string command : {"check", "show"}) {
        const ChildRun run = run_cubepack({command, "--puzzle", bad}, with_stdin("DD\n"));
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err.find(bad + ":2: "), 0U) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

        const ChildRun none = run_cubepack({command, "--puzzle", missing}, with_stdin("DD\n"));
        EXPECT_EQ(none.status, 2) << command;
        EXPECT_EQ(none.err, missing + ": cannot be opened: No such file or directory\n");
    }
    std::remove(bad.c_str());
}

// A flat puzzle is one layer; a box of three layers of 2 x 2 draws them side by side, and
// touching copies of one piece keep their own characters and colours.
TEST(ShowCommand, DrawsAnyPuzzlesLayers) {
    const ChildRun flat =
        run_cubepack({"show", "--puzzle", example("symmetric-3x3x1.txt"), "UMUUUUIII"});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(flat.out, "z=0\n"
                        "I I I\n"
                        "U U U\n"
                        "U M U\n");

    const ChildRun boxed =
        run_cubepack({"show", "--puzzle", example("dominoes-2x2x3.txt"), "--color", "always"},
                     with_stdin("DDabccabddee\n"));
    EXPECT_EQ(boxed.status, 0) << boxed.err;
    std::string plain;
    for (std::size_t i = 0; i < boxed.out.size(); ++i) {
        if (boxed.out[i] == '\x1b') {
            i = boxed.out.find('m', i);
            continue;
        }
        plain += boxed.out[i];
    }
    EXPECT_EQ(plain, "z=0   z=1   z=2\n"
                     "a b   a b   e e\n"
                     "D D   c c   d d\n");
    // a and b side by side in one colour each, and not the same one.
    EXPECT_NE(boxed.out.find("\x1b[30;48;5;214ma\x1b[0m \x1b[30;48;5;227mb\x1b[0m"),
              std::string::npos)
        << boxed.out;

    const ChildRun bad = run_cubepack({"show", "--puzzle", example("dominoes-2x2x3.txt"), Known});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "cubepack: argument 1: column 1: 'A' where a piece letter D or a to e belongs\n");
}

TEST(ShowCommand, SvgPictureOfAPuzzleWithAHoleConverts) {
    if (!have_rsvg_convert()) {
        if (std::getenv("CI") != nullptr) FAIL() << "rsvg-convert is needed in CI (librsvg2-bin)";
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    }
    const std::string ring =
        write_scratch("ring.txt", "shape 3 3 1\nxxx\nx.x\nxxx\npiece I 4 : 0,0,0 1,0,0\n");
    const std::string svg = scratch("ring.svg");
    const std::string png = scratch("ring.png");
    const ChildRun run = run_cubepack({"show", "--puzzle", ring, "IIab.abcc", "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "z=0\nb c c\nb . a\nI I a\n");
    const std::string picture = read_file(svg);
    EXPECT_NE(picture.find("<title>Packing IIab.abcc</title>"), std::string::npos);
    // Eight cubes of three faces each, and nothing in the hole.
    std::size_t polygons = 0;
    for (std::size_t at = picture.find("<polygon"); at != std::string::npos;
         at = picture.find("<polygon", at + 1))
        ++polygons;
    EXPECT_EQ(polygons, 24U);

    const ChildRun convert = run_child("rsvg-convert", {"--format=png", "-o", png, svg});
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(convert.err, "");
    std::remove(ring.c_str());
    std::remove(svg.c_str());
    std::remove(png.c_str());
}

} // namespace
} // namespace cubepack
