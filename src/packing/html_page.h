// One self-contained HTML page that shows packings in 3-D with three.js, embedded in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "packing/packing_view.h"
#include "packing/piece_colours.h"
#include "packing/puzzle_packing.h"

namespace cubepack::packing {

// A page holds at most this many packings: 10000 lines of the text form are a few
// megabytes at most, which a browser opens at once.
inline constexpr std::size_t MaxPagePackings = 10'000;

// One copy of a piece as the page names and colours it.
struct PagePiece {
    char character = '?'; // as in the text form
    std::string label;    // "piece A", "piece D, copy 2 of 6"
    Colour colour;
};

struct PageContent {
    std::string puzzle_name; // the page's title names it
    puzzle::BoxSize box;
    std::vector<PagePiece> pieces;
    // The packings in the text form, one character per box cell, '.' outside the target.
    std::vector<std::string> lines;
    // An SVG picture of the first packing, shown where the browser has no WebGL.
    std::string still_picture;
};

// Every copy of the puzzle, by its index in rules.copies(), in the colour the terminal and
// the SVG picture give it.
std::vector<PagePiece> page_pieces(const PuzzleRules& rules);

// The content for the packings given, which are the puzzle's (their views, the first one
// drawn as the still picture). Contract: 1 to MaxPagePackings views.
PageContent page_content(const PuzzleRules& rules, std::string puzzle_name,
                         std::vector<std::string> lines, const PackingView& first);

// Contract: content whose lines are 1 to MaxPagePackings, any bytes in its names. A complete
// HTML document that loads nothing from outside itself (its Content-Security-Policy forbids
// it): the packings, the pieces and the box as one JSON object in a
// <script type="application/json" id="cubepack-data"> element, with '<', '>' and '&'
// written as \u escapes so that no text in it ends the element; then three.js, its
// OrbitControls and the page's script. Names in the HTML itself are escaped as text.
std::string html_page(const PageContent& content);

} // namespace cubepack::packing
