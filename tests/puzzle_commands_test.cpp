// End-to-end runs of cubepack on puzzle files: counts, methods, listings and bad files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"

namespace cubepack::test {
namespace {

std::string example(const std::string& name) {
    return std::string(CUBEPACK_PUZZLES_DIR) + "/" + name;
}

// The total that the one-line report starts with.
std::string total_of(const ChildRun& run) {
    return run.out.substr(0, run.out.find(' '));
}

TEST(PuzzleCommandsTest, CountsEveryExampleAndEveryPackingWithAll) {
    struct Known {
        const char* file;
        const char* reduced;
        const char* all;
    };
    for (const Known& k :
         {Known{"soma-3x3x3.txt", "480", "11520"}, Known{"pentominoes-6x10.txt", "2339", "9356"},
          Known{"pentominoes-8x8-hole.txt", "65", "520"}, Known{"dominoes-2x2x3.txt", "7", "32"},
          Known{"symmetric-3x3x1.txt", "2", "8"}, Known{"soma-3x3x3-mirror.txt", "240", "11520"},
          Known{"soma-mirror-pieces-3x3x3.txt", "1126", "27024"},
          Known{"one-sided-pentominoes-3x30.txt", "46", "184"}}) {
        const ChildRun reduced = run_cubepack({"count", "-j", "3", "--puzzle", example(k.file)});
        ASSERT_EQ(reduced.status, 0) << reduced.err;
        EXPECT_EQ(total_of(reduced), k.reduced) << k.file;
        const ChildRun all =
            run_cubepack({"count", "-j", "3", "--all", "--puzzle", example(k.file)});
        ASSERT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(total_of(all), k.all) << k.file;
    }
}

// '-' reads the puzzle from standard input, as check's '-' reads packings; one domino in a
// 2 x 1 x 1 box has one packing, and says so in the singular.
TEST(PuzzleCommandsTest, APuzzleFromStandardInput) {
    const std::string domino = "box 2 1 1\npiece D : 0,0,0 1,0,0\n";
    const ChildRun count = run_cubepack({"count", "-j", "2", "--puzzle", "-"}, with_stdin(domino));
    ASSERT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out.rfind("1 packing in ", 0), 0U) << count.out;
    const ChildRun bad = run_cubepack({"count", "--puzzle", "-"}, with_stdin("box 2 1\n"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("<stdin>:1: ", 0), 0U) << bad.err;
    const ChildRun both = run_cubepack({"check", "--puzzle", "-"}, with_stdin(domino));
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "cubepack: standard input cannot hold both the puzzle (--puzzle -) and "
                        "the packings: name a file for one of them\n");
}

TEST(PuzzleCommandsTest, JsonNamesThePuzzleAndTheMethod) {
    const ChildRun burnside =
        run_cubepack({"count", "--json", "--puzzle", example("symmetric-3x3x1.txt")});
    ASSERT_EQ(burnside.status, 0) << burnside.err;
    const nlohmann::json b = nlohmann::json::parse(burnside.out);
    EXPECT_EQ(b.at("total"), 2);
    EXPECT_EQ(b.at("puzzle"), example("symmetric-3x3x1.txt"));
    EXPECT_EQ(b.at("method"), "burnside");
    EXPECT_EQ(b.at("group_order"), 8);
    // U lies along x or along y: every packing is left as it is by two of the half turns.
    const std::vector<std::uint64_t> fixed = b.at("fixed");
    ASSERT_EQ(fixed.size(), 8U);
    std::uint64_t sum = 0;
    for (const std::uint64_t f : fixed) sum += f;
    EXPECT_EQ(fixed[0], 8U);
    EXPECT_EQ(sum, 2U * 8);

    const ChildRun soma = run_cubepack({"count", "--json", "--puzzle", example("soma-3x3x3.txt")});
    const nlohmann::json s = nlohmann::json::parse(soma.out);
    EXPECT_EQ(s.at("method"), "symmetry-piece");
    EXPECT_EQ(s.at("group_order"), 24);
    EXPECT_EQ(s.at("reflections"), false);
    EXPECT_FALSE(s.contains("fixed"));

    // Up to reflection: the 24 rotations and the 24 mirror maps, each with its fixed count.
    const ChildRun mirror =
        run_cubepack({"count", "--json", "--puzzle", example("soma-3x3x3-mirror.txt")});
    const nlohmann::json m = nlohmann::json::parse(mirror.out);
    EXPECT_EQ(m.at("total"), 240);
    EXPECT_EQ(m.at("method"), "burnside");
    EXPECT_EQ(m.at("group_order"), 48);
    EXPECT_EQ(m.at("reflections"), true);
    EXPECT_EQ(m.at("fixed").size(), 48U);

    // A shard's result says so too; merge knows it only from the job that --recount builds.
    const ChildRun shard = run_cubepack(
        {"count", "--json", "--shard", "0/1", "--puzzle", example("soma-3x3x3-mirror.txt")});
    ASSERT_EQ(shard.status, 0) << shard.err;
    EXPECT_EQ(nlohmann::json::parse(shard.out).at("reflections"), true);
    const std::string result = scratch_path("mirror-shard.json");
    write_file(result, shard.out);
    const ChildRun merged = run_cubepack({"merge", "--json", result});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_TRUE(nlohmann::json::parse(merged.out).at("reflections").is_null());
    const ChildRun recounted = run_cubepack({"merge", "--json", "--recount", "2", "--puzzle",
                                             example("soma-3x3x3-mirror.txt"), result});
    std::remove(result.c_str());
    ASSERT_EQ(recounted.status, 0) << recounted.err;
    const nlohmann::json r = nlohmann::json::parse(recounted.out);
    EXPECT_EQ(r.at("reflections"), true);
    EXPECT_EQ(r.at("total"), 240);

    const ChildRun builtin = run_cubepack({"count", "--json", "--items", "1", "-j", "2"});
    const nlohmann::json i = nlohmann::json::parse(builtin.out);
    EXPECT_EQ(i.at("puzzle"), "built-in");
    EXPECT_EQ(i.at("method"), "symmetry-piece");
    EXPECT_EQ(i.at("group_order"), 4);
}

// Every packing of the built-in puzzle needs the unreduced tables of its file. No packing is
// its own rotated copy (piece G, which occurs once, is moved by every half turn), so there
// are four times as many.
TEST(PuzzleCommandsTest, AllOfTheBuiltInPuzzleIsFourTimesItsCountSlow) {
    const ChildRun all = run_cubepack({"count", "--json", "--all"});
    ASSERT_EQ(all.status, 0) << all.err;
    const nlohmann::json j = nlohmann::json::parse(all.out);
    EXPECT_EQ(j.at("method"), "all");
    EXPECT_EQ(j.at("puzzle"), "built-in");
    EXPECT_EQ(j.at("total"), 4 * 409963);
}

TEST(PuzzleCommandsTest, ListTellsTouchingCopiesApart) {
    const ChildRun run = run_cubepack({"list", "--puzzle", example("dominoes-2x2x3.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 7U);
    std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(distinct.size(), 7U);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 12U) << line;
        // Six dominoes, six characters, each on two cells; the first copy is named D.
        std::set<char> chars(line.begin(), line.end());
        EXPECT_EQ(chars.size(), 6U) << line;
        EXPECT_EQ(line[0], 'D') << line;
    }
    const ChildRun all = run_cubepack({"list", "--all", "--puzzle", example("dominoes-2x2x3.txt")});
    EXPECT_EQ(split_lines(all.out).size(), 32U);
}

// Under each rule, list writes the packings that count, check finds them valid and the rest
// of --all their duplicates under the same symmetries, and show draws them.
TEST(PuzzleCommandsTest, TheRulesListCheckAndShow) {
    const std::string strip = example("one-sided-pentominoes-3x30.txt");
    const ChildRun all = run_cubepack({"list", "--all", "--puzzle", strip});
    ASSERT_EQ(all.status, 0) << all.err;
    const ChildRun check = run_cubepack({"check", "--puzzle", strip}, with_stdin(all.out));
    EXPECT_NE(check.out.find("184 lines read: 46 valid, 0 invalid, 138 duplicates"),
              std::string::npos)
        << check.out;
    // Up to reflection: the first packings in all, each valid, some mirror images of others.
    const std::string soma = example("soma-3x3x3-mirror.txt");
    const ChildRun some = run_cubepack({"list", "--all", "--puzzle", soma, "--limit", "300"});
    const ChildRun checked = run_cubepack({"check", "--puzzle", soma}, with_stdin(some.out));
    EXPECT_NE(checked.out.find("300 lines read: "), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find(" 0 invalid, "), std::string::npos) << checked.out;
    EXPECT_NE(checked.err.find("(its mirror image)"), std::string::npos);
    const ChildRun show =
        run_cubepack({"show", "--color", "never", "--puzzle", strip, "--index", "46"});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_FALSE(show.out.empty());
    // A packing that uses A twice is one only with mirrored pieces.
    const ChildRun twice = run_cubepack(
        {"list", "--puzzle", example("soma-mirror-pieces-3x3x3.txt"), "--limit", "100"});
    const ChildRun plain =
        run_cubepack({"check", "--puzzle", example("soma-3x3x3.txt")}, with_stdin(twice.out));
    EXPECT_NE(plain.status, 0);
}

TEST(PuzzleCommandsTest, ListMarksCellsOutsideTheShape) {
    const ChildRun run = run_cubepack({"list", "--puzzle", example("pentominoes-8x8-hole.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 65U);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.size(), 64U);
        // The centre 2 x 2: cells (3,3), (4,3), (3,4) and (4,4).
        for (const int c : {27, 28, 35, 36}) EXPECT_EQ(line[static_cast<std::size_t>(c)], '.');
        EXPECT_EQ(std::count(line.begin(), line.end(), '.'), 4);
    }
}

TEST(PuzzleCommandsTest, ShowIndexDrawsThatLineOfThePuzzlesList) {
    const std::string soma = example("soma-3x3x3.txt");
    const ChildRun list = run_cubepack({"list", "--puzzle", soma, "--limit", "3"});
    ASSERT_EQ(list.status, 0) << list.err;
    const ChildRun by_text =
        run_cubepack({"show", "--color", "never", "--puzzle", soma, split_lines(list.out).back()});
    const ChildRun by_index =
        run_cubepack({"show", "--color", "never", "--puzzle", soma, "--index", "3"});
    ASSERT_EQ(by_index.status, 0) << by_index.err;
    EXPECT_EQ(by_index.out, by_text.out);
    const ChildRun past = run_cubepack({"show", "--puzzle", soma, "--index", "481"});
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.err, "cubepack: --index 481: the list has only 480 packings\n");
}

// A board of four words, 22 copies of one bar: the list is what count counts, check takes
// every line of it and finds the rotated copies in the list of every packing, show draws one.
TEST(PuzzleCommandsTest, AWidePuzzleListsChecksAndShows) {
    const std::string bars = scratch_path("bars-6x22.txt");
    write_file(bars, "box 6 22 1\npiece I 22 : 0,0,0 1,0,0 2,0,0 3,0,0 4,0,0 5,0,0\n");
    const ChildRun count = run_cubepack({"count", "-j", "2", "--puzzle", bars});
    ASSERT_EQ(count.status, 0) << count.err;
    const ChildRun list = run_cubepack({"list", "-j", "2", "--puzzle", bars});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = split_lines(list.out);
    EXPECT_EQ(std::to_string(lines.size()), total_of(count));
    for (const std::string& line : lines) ASSERT_EQ(line.size(), 132U);
    const std::string listed = scratch_path("bars.list");
    write_file(listed, list.out);
    const ChildRun check = run_cubepack({"check", "--puzzle", bars, listed});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, total_of(count) + " lines read: " + total_of(count) +
                             " valid, 0 invalid, 0 duplicates\n");
    // Every packing: the 6 x 22 bar tilings go 1, 1, 1, 1, 1, 2, 3, 4, ... (each n the sum of
    // n - 1 and n - 6), 119 at 22; check finds the reduced list's packings among them.
    const ChildRun all = run_cubepack({"list", "--all", "--puzzle", bars});
    write_file(listed, all.out);
    EXPECT_EQ(split_lines(all.out).size(), 119U);
    const ChildRun check_all = run_cubepack({"check", "--puzzle", bars, listed});
    EXPECT_EQ(check_all.out.rfind("119 lines read: " + total_of(count) + " valid, 0 invalid", 0),
              0U)
        << check_all.out;
    const std::string svg = scratch_path("bars.svg");
    const ChildRun show =
        run_cubepack({"show", "--color", "never", "--puzzle", bars, "--svg", svg, lines.back()});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(split_lines(show.out).size(), 23U); // the layer's heading and its 22 rows
    EXPECT_NE(read_file(svg).find("<svg"), std::string::npos);
}

// More pieces than the text form has characters: counted, but neither listed, shown nor
// checked, each refusal naming the limit.
TEST(PuzzleCommandsTest, APuzzleOfMorePiecesThanCharactersIsCountedOnly) {
    const std::string many = scratch_path("many-pieces.txt");
    write_file(many, "box 1 80 1\npiece M 80 : 0,0,0\n");
    const ChildRun count = run_cubepack({"count", "--all", "--puzzle", many});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(total_of(count), "1");
    const std::string refusal = many +
                                ": the puzzle has 80 pieces, and a packing's text form writes each "
                                "with a character of its own: at most 75 pieces can be listed, "
                                "shown or checked\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--puzzle", many},
          std::vector<std::string>{"show", "--index", "1", "--puzzle", many},
          std::vector<std::string>{"show", "--puzzle", many, std::string(80, 'M')},
          std::vector<std::string>{"check", "--puzzle", many}}) {
        const ChildRun run = run_cubepack(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err, refusal) << args[0];
    }
}

TEST(PuzzleCommandsTest, BenchChecksEveryRunAgainstTheWarmUp) {
    const ChildRun run =
        run_cubepack({"bench", "-r", "2", "-j", "2", "--puzzle", example("soma-3x3x3.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("warm-up 480 packings", 0), 0U) << run.out;
    const ChildRun wrong = run_cubepack(
        {"bench", "-r", "1", "--expect", "240", "--puzzle", example("soma-3x3x3.txt")});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(first_line(wrong.err),
              "cubepack: the warm-up run counted 480 packings, expected 240");
}

// A box of sides X, Y, Z and its target, one character a cell ('x' or '.') with x varying
// fastest: the puzzle as its first file writes it.
struct Drawn {
    std::array<int, 3> sides;
    std::string cells;
    std::string pieces;
};

// The file of the drawn puzzle turned so that its axis i is the drawn axis order[i], the last
// one reversed when the order alone would mirror it: the same puzzle, its cells numbered
// another way. Written out by coordinates, apart from the code that turns puzzles.
std::string written_as(const Drawn& d, const std::array<int, 3>& order) {
    const bool odd = (order[0] > order[1]) != ((order[0] > order[2]) != (order[1] > order[2]));
    std::array<int, 3> side{};
    for (std::size_t i = 0; i < 3; ++i) side[i] = d.sides[static_cast<std::size_t>(order[i])];
    const bool full = d.cells.find('.') == std::string::npos;
    std::string text = (full ? "box " : "shape ") + std::to_string(side[0]) + ' ' +
                       std::to_string(side[1]) + ' ' + std::to_string(side[2]) + '\n';
    for (int z = 0; z < side[2] && !full; ++z)
        for (int y = 0; y < side[1]; ++y) {
            for (int x = 0; x < side[0]; ++x) {
                const std::array<int, 3> q{x, y, odd ? side[2] - 1 - z : z};
                std::array<int, 3> v{};
                for (std::size_t i = 0; i < 3; ++i) v[static_cast<std::size_t>(order[i])] = q[i];
                text += d.cells[static_cast<std::size_t>(v[0] +
                                                         d.sides[0] * (v[1] + d.sides[1] * v[2]))];
            }
            text += '\n';
        }
    return text + d.pieces;
}

// However its file turns it, a puzzle is one job: the same count and fingerprint, and lines
// in the file's own cell order, which check of that file reads as valid and all different.
TEST(PuzzleCommandsTest, EveryWayOfWritingAPuzzleIsOneJob) {
    const std::vector<Drawn> puzzles{
        // Sides all different, copies and a single cube: a symmetry piece.
        {{2, 3, 4},
         std::string(24, 'x'),
         "piece L : 0,0,0 1,0,0 2,0,0 0,1,0\npiece S : 0,0,0 1,0,0 1,1,0 2,1,0\n"
         "piece Y : 0,0,0 1,0,0 2,0,0 1,1,0 1,1,1\npiece V 2 : 0,0,0 1,0,0 0,1,0\n"
         "piece D 2 : 0,0,0 1,0,0\npiece M : 0,0,0\n"},
        // A shape with copies only: Burnside's lemma, whose lines are the least of their
        // rotated copies.
        {{3, 3, 2},
         "xxxxxxxxx.x.xxx.x.",
         "piece T 2 : 0,0,0 1,0,0 2,0,0 1,1,0\npiece V 2 : 0,0,0 1,0,0 0,1,0\n"},
    };
    constexpr std::array<std::array<int, 3>, 6> Orders{
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    for (const Drawn& d : puzzles) {
        std::string total;
        std::string fingerprint;
        std::set<std::string> first_lines;
        for (const auto& order : Orders) {
            const std::string text = written_as(d, order);
            SCOPED_TRACE(text);
            const std::string file = scratch_path("turned.txt");
            write_file(file, text);
            const std::string journal = scratch_path("journal");
            const ChildRun count = run_cubepack(
                {"count", "--json", "-j", "2", "--journal", journal, "--puzzle", file});
            std::remove(journal.c_str());
            ASSERT_EQ(count.status, 0) << count.err;
            const nlohmann::json j = nlohmann::json::parse(count.out);
            const ChildRun list = run_cubepack({"list", "-j", "2", "--puzzle", file});
            ASSERT_EQ(list.status, 0) << list.err;
            const ChildRun check = run_cubepack({"check", "--puzzle", file}, with_stdin(list.out));
            std::remove(file.c_str());
            const std::vector<std::string> lines = split_lines(list.out);
            EXPECT_EQ(check.status, 0) << check.err;
            EXPECT_EQ(check.out, std::to_string(lines.size()) +
                                     " lines read: " + std::to_string(lines.size()) +
                                     " valid, 0 invalid, 0 duplicates\n");
            const std::set<std::string> distinct(lines.begin(), lines.end());
            if (order == Orders[0]) {
                total = j.at("total").dump();
                fingerprint = j.at("fingerprint");
                first_lines = distinct;
                continue;
            }
            EXPECT_EQ(j.at("total").dump(), total);
            EXPECT_EQ(j.at("fingerprint"), fingerprint);
            EXPECT_EQ(std::to_string(lines.size()), total);
            // Each file's lines are its own: in another order of the cells, not the first's.
            const std::array<int, 3> sides{d.sides[static_cast<std::size_t>(order[0])],
                                           d.sides[static_cast<std::size_t>(order[1])],
                                           d.sides[static_cast<std::size_t>(order[2])]};
            if (sides != d.sides) {
                EXPECT_NE(distinct, first_lines);
            }
        }
    }
}

TEST(PuzzleCommandsTest, ABadFileIsOneLineWithItsPlaceAndStatusTwo) {
    const std::string bad = scratch_path("bad-puzzle.txt");
    write_file(bad, "box 3 3 3\npiece A : 0,0,0 1,0,0\n");
    for (const char* command : {"count", "bench", "list"}) {
        const ChildRun run = run_cubepack({command, "--puzzle", bad});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, bad + ":1: the pieces have 2 cubes but the box has 27 cells\n");
        EXPECT_EQ(run.out, "");
    }
    const ChildRun missing = run_cubepack({"count", "--puzzle", "/nonexistent/p.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(split_lines(missing.err).size(), 1U) << missing.err;
    EXPECT_EQ(missing.err.rfind("/nonexistent/p.txt: ", 0), 0U) << missing.err;
}

} // namespace
} // namespace cubepack::test
