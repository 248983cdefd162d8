// The page of `cubepack show --html` as text: its data reads back to the very lines given,
// hostile names stay text, and the command's limits and errors. (tests/browser opens the
// pages in a browser.)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "packing/html_page.h"
#include "packing/piece_colours.h"
#include "packing/puzzle_packing.h"
#include "puzzle/puzzle_file.h"

namespace cubepack {
namespace {

using test::ChildRun;
using test::read_file;
using test::run_cubepack;
using test::with_stdin;

// One packing of the built-in 3 x 4 x 5 puzzle, a character for each of its 60 cells. It stands in
// wherever a test needs a valid packing without running `list` first.
constexpr const char* Known = "AAABCFFFFHHFAJABCEBEEBHHJJJGCIGEEBKHGCJGCIGIIKKKDLLDDLDLLDKL";
// This must match the page's opening tag byte for byte: if the attributes change or swap places,
// page_data finds nothing and gives back null.
constexpr std::string_view DataStart = "<script type=\"application/json\" id=\"cubepack-data\">";

// The JSON object a page embeds, read back as a browser's JSON.parse would see it.
nlohmann::json page_data(const std::string& page) {
    const std::size_t start = page.find(DataStart);
    // A null here makes the caller's data.at() throw, so a page without its data element fails the
    // test rather than passing as empty.
    if (start == std::string::npos) return nullptr;
    const std::size_t from = start + DataStart.size();
    // The data ends at the first closing tag after it, as it does for a browser. A name that put a
    // raw closing tag into the JSON would cut the text short and make the parse throw.
    return nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
}

std::vector<std::string> page_lines(const nlohmann::json& data) {
    // The packings are one string in the JSON, not an array. The newline added ends the last line,
    // so the result can be compared with split_lines of a command's output.
    return test::split_lines(data.at("packings").get<std::string>() + '\n');
}

std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    // The search moves on by one character, not by the length of the match, so overlapping matches
    // count too: "aa" is in "aaa" twice.
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string scratch(const char* what) {
    return test::scratch_path(what);
}

std::string example(const std::string& name) {
    return std::string(CUBEPACK_PUZZLES_DIR) + "/" + name;
}

TEST(HtmlPage, DataReadsBackToTheLinesAndPiecesGiven) {
    // Six dominoes: copies of one type, each its own character, label and colour.
    const puzzle::PuzzleRead read = puzzle::read_puzzle_file(example("dominoes-2x2x3.txt"));
    ASSERT_TRUE(read.ok()) << read.error.text();
    const packing::PuzzleRules rules(*read.puzzle);
    // Each line has 12 characters for the 12 cells of the box, two for each of the six dominoes.
    const std::vector<std::string> lines{"DDabccabddee", "DDaabbccddee", "DaDbacbcddee"};
    packing::PageContent content;
    content.puzzle_name = "dominoes-2x2x3.txt";
    content.box = read.puzzle->box;
    content.pieces = packing::page_pieces(rules);
    content.lines = lines;
    const std::string page = packing::html_page(content);

    const nlohmann::json data = page_data(page);
    EXPECT_EQ(page_lines(data), lines);
    EXPECT_EQ(data.at("puzzle"), "dominoes-2x2x3.txt");
    EXPECT_EQ(data.at("box"), nlohmann::json({2, 2, 3}));
    // The order expected of page_pieces: the first copy keeps the type's own character D, and the
    // five further copies take a to e.
    const std::string characters = "Dabcde";
    ASSERT_EQ(data.at("pieces").size(), characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const nlohmann::json& piece = data.at("pieces")[i];
        EXPECT_EQ(piece.at("character"), std::string(1, characters[i]));
        EXPECT_EQ(piece.at("label"), "piece D, copy " + std::to_string(i + 1) + " of 6");
        const packing::Colour& c = packing::Palette[i];
        // Exactly enough for '#', six hex digits and the closing null.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.red, c.green, c.blue);
        EXPECT_EQ(piece.at("colour"), hex) << "copy " << i;
    }
    EXPECT_NE(page.find("<title>dominoes-2x2x3.txt: 2 \u00d7 2 \u00d7 3 \u2014 cubepack</title>"),
              std::string::npos);
}

TEST(HtmlPage, HostileNamesStayText) {
    // Closing and opening tags, a comment opener, both kinds of quote and an ampersand, then
    // U+2028, a line separator that JSON allows unescaped inside a string.
    const std::string name = "</script><script>alert(1)</script><!--\"'&\u2028";
    const std::string label = "<img src=x onerror=alert(2)>";
    packing::PageContent content;
    content.puzzle_name = name;
    content.box = {2, 1, 1};
    // The piece characters are HTML's own special characters, so the packing lines below need
    // escaping as much as the names do.
    content.pieces = {{'&', label, packing::Palette[0]}, {'<', "piece <", packing::Palette[1]}};
    content.lines = {"&<", "<&"};
    const std::string page = packing::html_page(content);

    // The data element, three.js, its controls and the page's script: no other element.
    EXPECT_EQ(occurrences(page, "<script"), 4U);
    // The name holds two closing tags and one opening tag, so a single raw copy of it would raise
    // this count to 6 and the one above to 5.
    EXPECT_EQ(occurrences(page, "</script"), 4U);
    // Inside a script element a comment opener followed by an opening script tag can keep the next
    // closing tag from ending the element, so it must not appear even in the data.
    EXPECT_EQ(occurrences(page, "<!--"), 0U);
    EXPECT_EQ(page.find(label), std::string::npos);
    EXPECT_NE(page.find("<title>&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;!--&quot;"
                        "&#39;&amp;"),
              std::string::npos);
    const nlohmann::json data = page_data(page);
    // The escaping loses nothing: once parsed, the name is the one given, U+2028 included.
    EXPECT_EQ(data.at("puzzle"), name);
    EXPECT_EQ(data.at("pieces")[0].at("label"), label);
    EXPECT_EQ(data.at("pieces")[0].at("character"), "&");
    EXPECT_EQ(page_lines(data), content.lines);
}

TEST(ShowHtml, WritesThePackingsOfStandardInputArgumentsOrTheList) {
    const ChildRun list = run_cubepack({"list", "--limit", "40"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = test::split_lines(list.out);
    ASSERT_EQ(lines.size(), 40U);

    const std::string piped = scratch("piped.html");
    const ChildRun run = run_cubepack({"show", "--html", piped}, with_stdin(list.out));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ""); // the page instead of the drawings
    const std::string page = read_file(piped);
    EXPECT_EQ(page_lines(page_data(page)), lines);
    EXPECT_NE(page.find("<title>the built-in puzzle: 3 \u00d7 4 \u00d7 5"), std::string::npos);

    const std::string argued = scratch("argued.html");
    ASSERT_EQ(run_cubepack({"show", "--html", argued, lines[3], Known}).status, 0);
    // The arguments keep their order, and the page holds them alone.
    EXPECT_EQ(page_lines(page_data(read_file(argued))),
              (std::vector<std::string>{lines[3], Known}));

    const std::string indexed = scratch("indexed.html");
    const ChildRun index = run_cubepack({"show", "--index", "7", "--html", indexed});
    ASSERT_EQ(index.status, 0) << index.err;
    // --index counts from 1 in the order of `list`, so 7 is lines[6].
    EXPECT_EQ(page_lines(page_data(read_file(indexed))), std::vector<std::string>{lines[6]});
    for (const std::string& path : {piped, argued, indexed}) std::remove(path.c_str());
}

TEST(ShowHtml, AnyPuzzleFileAndListAndTheFileNameEscaped) {
    // The file's name is the title: a name made to break out of it stays text.
    const std::string file = scratch("ring<script>alert(1)<!--'&\".txt");
    // A ring of eight cells round an empty centre, filled by four copies of a two-cell piece.
    test::write_file(file, "shape 3 3 1\nxxx\nx.x\nxxx\npiece I 4 : 0,0,0 1,0,0\n");
    const std::string html = scratch("ring.html");
    const ChildRun run =
        run_cubepack({"show", "--puzzle", file, "--html", html}, with_stdin("IIab.abcc\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string page = read_file(html);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("ring&lt;script&gt;alert(1)&lt;!--&#39;&amp;&quot;.txt"),
              std::string::npos);
    const nlohmann::json data = page_data(page);
    EXPECT_EQ(page_lines(data), std::vector<std::string>{"IIab.abcc"});
    EXPECT_EQ(data.at("box"), nlohmann::json({3, 3, 1}));
    // The lines of `list --all`, every rotated copy among them, make a page as well.
    const ChildRun all =
        run_cubepack({"list", "--puzzle", example("soma-3x3x3.txt"), "--all", "--limit", "30"});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::string soma = scratch("soma.html");
    ASSERT_EQ(run_cubepack({"show", "--puzzle", example("soma-3x3x3.txt"), "--html", soma},
                           with_stdin(all.out))
                  .status,
              0);
    EXPECT_EQ(page_lines(page_data(read_file(soma))), test::split_lines(all.out));
    std::remove(soma.c_str());

    // The still picture, for a browser without WebGL, is the SVG drawing inline.
    EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    // An XML declaration belongs only at the start of an XML document, so the drawing must go into
    // the page without one.
    EXPECT_EQ(page.find("<?xml"), std::string::npos);
    std::remove(file.c_str());
    std::remove(html.c_str());
}

TEST(ShowHtml, HoldsTenThousandPackingsAndRefusesMore) {
    std::string many;
    // The same packing over and over: the limit counts lines, and repeats are neither refused nor
    // merged.
    for (std::size_t i = 0; i < packing::MaxPagePackings; ++i) many += std::string(Known) + '\n';
    const std::string full = scratch("full.html");
    const ChildRun fits = run_cubepack({"show", "--html", full}, with_stdin(many));
    ASSERT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(page_lines(page_data(read_file(full))).size(), packing::MaxPagePackings);

    const std::string over = scratch("over.html");
    const ChildRun refused =
        run_cubepack({"show", "--html", over}, with_stdin(many + Known + '\n'));
    EXPECT_EQ(refused.status, 2);
    // The limit is spelled out in this text, so a change to MaxPagePackings has to be made here
    // too.
    EXPECT_EQ(refused.err,
              "cubepack: <stdin>:10001: a page holds at most 10000 packings, and this is one "
              "more: cut the list, as with `cubepack list --limit 10000` or `head -n 10000`, or "
              "choose one with --index N\n");
    EXPECT_EQ(read_file(over), ""); // nothing written
    std::remove(full.c_str());
}

TEST(ShowHtml, ErrorsWriteNoPage) {
    const std::string html = scratch("bad.html");
    // The first line is a valid packing and the second is not, so the error comes when there is
    // already something to put on a page.
    const ChildRun bad =
        run_cubepack({"show", "--html", html}, with_stdin(std::string(Known) + "\nXYZ\n"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.substr(0, 10), "<stdin>:2:");
    EXPECT_EQ(read_file(html), "");

    const ChildRun both = run_cubepack({"show", Known, "--html", html, "--svg", scratch("x.svg")});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;

    // The directory is never created, so opening the page fails. That gives status 1, where bad
    // input or options give 2.
    const std::string nowhere = scratch("no-such-dir") + "/page.html";
    const ChildRun unwritable = run_cubepack({"show", Known, "--html", nowhere});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "cubepack: " + nowhere + ": cannot write: No such file or directory\n");
}

} // namespace
} // namespace cubepack
