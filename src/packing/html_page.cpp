// Writes the page: escaped names in the HTML, the data as JSON, the embedded scripts after it.
#include "packing/html_page.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "packing/page_resources.h"
#include "packing/svg_picture.h"

namespace cubepack::packing {
namespace {

// Text in HTML, outside and inside attribute values.
std::string html_text(std::string_view text) {
    // Each source byte is looked at once and its replacement goes straight to the output, so the
    // '&' of an entity just written is not escaped again: "a<b" becomes "a&lt;b", not
    // "a&amp;lt;b". Chained replacements over the whole string would have to treat '&' first.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    return out;
}

// A JSON string whose text can stand inside a <script> element: besides the quote, the
// backslash and the control characters, '<', '>' and '&' are \u escapes, so that neither
// "</script" nor "<!--" can appear. Bytes from 0x80 up are copied: the page is UTF-8.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative, pass the
        // test against 0x20 and be escaped as a control character. The unsigned copy keeps bytes
        // from 0x80 up in the last branch.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string css_colour(const Colour& c) {
    // Exactly "#rrggbb" and its terminator, which holds as long as each component is at most 255.
    // The zero padding matters: a red of 5 must give "05", or the digits after it would shift.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// Builds one object with the keys puzzle, box, pieces and packings. Free text goes through
// json_string; the box sides and colours are joined in directly, since they consist only of
// digits, '#' and hex letters. The name is passed raw, not through html_text, because entities are
// not decoded inside a script element.
std::string page_json(const PageContent& content) {
    std::string out = "{\"puzzle\":" + json_string(content.puzzle_name);
    out += ",\"box\":[" + std::to_string(content.box.x) + ',' + std::to_string(content.box.y) +
           ',' + std::to_string(content.box.z) + "],\"pieces\":[";
    for (std::size_t i = 0; i < content.pieces.size(); ++i) {
        const PagePiece& p = content.pieces[i];
        if (i > 0) out += ',';
        // The view covers the single character inside p, which has no terminator, hence the
        // explicit length of 1. It is escaped like any text, so a piece character such as '<'
        // would still give valid JSON.
        out += "{\"character\":" + json_string(std::string_view(&p.character, 1)) +
               ",\"label\":" + json_string(p.label) + ",\"colour\":\"" + css_colour(p.colour) +
               "\"}";
    }
    // The packings as their lines, joined by line ends into one string: the text form is
    // its own compact encoding.
    std::string lines;
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        if (i > 0) lines += '\n';
        lines += content.lines[i];
    }
    out += "],\"packings\":" + json_string(lines) + "}";
    return out;
}

// The SVG document as an element of the HTML: without its XML declaration.
std::string inline_svg(std::string_view svg) {
    // An XML declaration has no place in the middle of an HTML body, so everything up to and
    // including the first line end goes. Should there be no line end, find gives npos, adding 1
    // wraps to 0 and nothing is removed.
    if (svg.starts_with("<?xml")) svg.remove_prefix(svg.find('\n') + 1);
    return std::string(svg);
}

std::string box_words(const puzzle::BoxSize& box) {
    return std::to_string(box.x) + " \u00d7 " + std::to_string(box.y) + " \u00d7 " +
           std::to_string(box.z);
}

// three.js is under the MIT licence, whose notice goes with every copy: this one is in the
// page, before the library.
constexpr std::string_view ThreeNotice =
    "/* three.js r" CUBEPACK_THREE_REVISION " (https://threejs.org), with its OrbitControls.\n"
    "Copyright \u00a9 2010-2017 three.js authors\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this\n"
    "software and associated documentation files (the \"Software\"), to deal in the Software\n"
    "without restriction, including without limitation the rights to use, copy, modify,\n"
    "merge, publish, distribute, sublicense, and/or sell copies of the Software, and to\n"
    "permit persons to whom the Software is furnished to do so, subject to the following\n"
    "conditions:\n\n"
    "The above copyright notice and this permission notice shall be included in all copies\n"
    "or substantial portions of the Software.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,\n"
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A\n"
    "PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT\n"
    "HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF\n"
    "CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR\n"
    "THE USE OR OTHER DEALINGS IN THE SOFTWARE. */\n";

} // namespace

// The index i is both the copy's place in rules.copies() and its palette index, so the order of
// the result must not change without the colours. Two copies of one type get separate entries,
// with their own character, label and colour.
std::vector<PagePiece> page_pieces(const PuzzleRules& rules) {
    std::vector<PagePiece> out;
    const auto& types = rules.puzzle().pieces;
    for (std::size_t i = 0; i < rules.copies().size(); ++i) {
        const PieceCopy& copy = rules.copies()[i];
        const puzzle::PieceType& type = types[copy.type];
        std::string label = std::string("piece ") + type.name;
        // copy.copy counts from 0 and the label from 1: with six copies, the one numbered 1 reads
        // "copy 2 of 6". A type with a single copy is just named.
        if (type.copies > 1)
            label +=
                ", copy " + std::to_string(copy.copy + 1) + " of " + std::to_string(type.copies);
        out.push_back({copy.character, std::move(label), palette_colour(i)});
    }
    return out;
}

// The view passed as first has to show lines[0], because the page captions the still picture as
// packing 1; nothing here compares the two. The number of lines is checked later, in html_page.
PageContent page_content(const PuzzleRules& rules, std::string puzzle_name,
                         std::vector<std::string> lines, const PackingView& first) {
    // The values fill PageContent by position, so they must follow the order in which its fields
    // are declared.
    return {std::move(puzzle_name), rules.puzzle().box, page_pieces(rules), std::move(lines),
            svg_picture(first)};
}

std::string html_page(const PageContent& content) {
    if (content.lines.empty() || content.lines.size() > MaxPagePackings)
        throw std::logic_error("a page holds 1 to MaxPagePackings packings");
    // Escaped once here for both the title and the heading. page_json reads content.puzzle_name
    // itself and applies its own escapes.
    const std::string name = html_text(content.puzzle_name);
    const std::string box = box_words(content.box);
    const std::string count = std::to_string(content.lines.size());

    std::string out;
    // The charset is declared at the very start of the head because browsers look for it only in
    // the first 1024 bytes, and the names and the × signs below are written as raw UTF-8.
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // Nothing from outside: no network, no other file; the page's own scripts and styles only.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'unsafe-inline'; style-src 'unsafe-inline'\">\n";
    out += "<meta name=\"generator\" content=\"cubepack show --html\">\n";
    out += "<title>" + name + ": " + box + " \u2014 cubepack</title>\n";
    // The style text goes in unescaped, so it must not contain "</style", which would end the
    // element early.
    out += "<style>\n" + page_style() + "</style>\n</head>\n<body>\n";
    // The number of pieces counts copies, not types: a type with six copies adds six.
    out += "<header>\n<h1>" + name + "</h1>\n<p class=\"about\">" + box + " box, " +
           std::to_string(content.pieces.size()) + " pieces, " + count +
           (content.lines.size() == 1 ? " packing" : " packings") + "</p>\n</header>\n";
    out += "<main>\n<div id=\"view\" tabindex=\"0\" aria-label=\"The packing in 3-D: drag to "
           "turn, wheel or pinch to zoom, right drag or two fingers to pan\">\n"
           "<div id=\"tip\" hidden></div>\n</div>\n";
    out += "<figure id=\"still\">\n<figcaption id=\"still-note\">A still picture of packing "
           "1.</figcaption>\n" +
           inline_svg(content.still_picture) + "</figure>\n";
    // The raw literal is interrupted wherever a number is filled in. Layers count from 0, so for a
    // box with z = 3 the slider runs from 0 to 2 and starts at 2, the top layer, as does the value
    // shown beside it.
    out += R"html(<aside id="controls" aria-label="Controls">
<section class="stepper" aria-label="Packings">
<button type="button" id="previous" title="Previous packing (left arrow, p)">&#9664; Previous</button>
<span id="position" aria-live="polite">1 of )html" +
           count + R"html(</span>
<button type="button" id="next" title="Next packing (right arrow, n)">Next &#9654;</button>
<label class="goto">Packing <input type="number" id="number" min="1" max=")html" +
           count + R"html(" value="1" inputmode="numeric"></label>
</section>
<section class="three-d" aria-label="View">
<label>Explode <input type="range" id="explode" min="0" max="100" value="0"></label>
<label>Layers <select id="layer-mode">
<option value="all">all</option>
<option value="upto">up to layer</option>
<option value="only">only layer</option>
</select></label>
<label>z = <input type="range" id="layer" min="0" max=")html" +
           std::to_string(content.box.z - 1) + "\" value=\"" + std::to_string(content.box.z - 1) +
           R"html(" disabled> <output id="layer-value">)html" + std::to_string(content.box.z - 1) +
           R"html(</output></label>
<button type="button" id="all-pieces" title="Show every piece (Escape)" disabled>Show all pieces</button>
<button type="button" id="reset-view" title="Turn back to the first view (r)">Reset view</button>
<p id="piece-name" aria-live="polite">&nbsp;</p>
</section>
<p class="text-form">Text form: <code id="text-form"></code></p>
<details id="keys" open>
<summary>Keys and mouse</summary>
<dl>
<dt>&#8594; or n, &#8592; or p</dt><dd>next, previous packing</dd>
<dt>Home, End</dt><dd>first, last packing</dd>
<dt>g</dt><dd>the packing number box</dd>
<dt>+ and &minus;</dt><dd>explode more, less</dd>
<dt>&#8593;, &#8595;</dt><dd>one layer more, one less</dd>
<dt>l</dt><dd>layers: all, up to, only</dd>
<dt>Escape</dt><dd>show every piece again</dd>
<dt>r</dt><dd>reset the view</dd>
<dt>?</dt><dd>show or hide this list</dd>
<dt>drag, wheel, right drag</dt><dd>turn, zoom, pan (one finger, pinch, two fingers)</dd>
<dt>pointer on a piece, tap</dt><dd>its name</dd>
<dt>click on a piece, tap again</dt><dd>that piece alone; click it again for all</dd>
</dl>
</details>
</aside>
</main>
)html";
    // Browsers run inline scripts as the parser reaches them, so this element has to come before
    // the page's script for the data to be there to read. Its JSON type keeps the browser from
    // executing it.
    out += "<script type=\"application/json\" id=\"cubepack-data\">" + page_json(content) +
           "</script>\n";
    // Classic scripts run in document order and share one global scope: the library comes first,
    // then the controls that build on it, then the page's script. The notice is a JavaScript
    // comment, so its text must not contain the closing star and slash before its end.
    out += "<script>\n" + std::string(ThreeNotice) + three_library() + "\n</script>\n";
    out += "<script>\n" + three_orbit_controls() + "\n</script>\n";
    out += "<script>\n" + page_script() + "\n</script>\n</body>\n</html>\n";
    return out;
}

} // namespace cubepack::packing
