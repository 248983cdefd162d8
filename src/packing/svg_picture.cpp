// Draws the exploded view back to front, then the flat layers, as plain SVG polygons and text.
#include "packing/svg_picture.h"

#include <array>
#include <cstdio>

#include "packing/piece_colours.h"

namespace cubepack::packing {
namespace {

constexpr double Edge = 22.0; // a cube's edge on screen
constexpr double Cos30 = 0.8660254037844386;
constexpr double LayerLift = 4.0; // a layer and the space above it, in cube edges
constexpr double Margin = 24.0;
constexpr double FlatCell = 24.0; // a cell of the flat view
constexpr double FlatGap = 18.0;  // between flat layers
constexpr double ViewGap = 48.0;  // between the exploded and the flat view
constexpr double CaptionHeight = 30.0;

constexpr double LabelRoom = 34.0; // left of the exploded view, for "z=0", "z=1", ...

// The sizes that follow from the box.
struct Layout {
    int x;
    int y;
    int z;
    // Screen width and height of the exploded view: x + y spans X + Y edges across; the
    // box's corners lie Y / 2 edges above and X / 2 below a layer's base point.
    [[nodiscard]] double exploded_width() const { return Cos30 * Edge * (x + y); }
    [[nodiscard]] double exploded_height() const {
        return Edge * (0.5 * (x + y) + LayerLift * (z - 1) + 1.0);
    }
    [[nodiscard]] double flat_width() const { return z * x * FlatCell + (z - 1) * FlatGap; }
    [[nodiscard]] double flat_height() const { return y * FlatCell; }
};

struct ScreenPoint {
    double x;
    double y;
};

// Where box point (x, y, h) lands, h counting cube edges up from the floor of layer 0. The
// view looks down from the corner of large x and small y, so x runs right and down the
// page, y right and up, and the faces seen are the tops, the x = X sides and the y = 0 sides.
ScreenPoint project(const Layout& box, double x, double y, double h) {
    const double base_y = Margin + Edge * (0.5 * box.y + LayerLift * (box.z - 1) + 1.0);
    return {Margin + LabelRoom + Cos30 * Edge * (x + y), base_y + 0.5 * Edge * (x - y) - Edge * h};
}

std::string hex(const Colour& c, int percent) {
    const auto shade = [percent](std::uint8_t v) { return v * percent / 100; };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", shade(c.red), shade(c.green), shade(c.blue));
    return text;
}

// Of the piece characters only '&' has a meaning in XML text.
std::string escaped(char c) {
    return c == '&' ? std::string("&amp;") : std::string(1, c);
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

void polygon(std::string& out, std::initializer_list<ScreenPoint> corners,
             const std::string& fill) {
    out += "<polygon points=\"";
    bool first = true;
    for (const ScreenPoint& p : corners) {
        if (!first) out += ' ';
        first = false;
        out += number(p.x) + ',' + number(p.y);
    }
    out += "\" fill=\"" + fill + "\"/>\n";
}

// The three faces of the cube at (x, y) in layer z that the viewer sees, lightest on top.
void cube(std::string& out, const Layout& box, int x, int y, int z, const Colour& colour) {
    const double h = LayerLift * z;
    const auto p = [&](int dx, int dy, int dh) { return project(box, x + dx, y + dy, h + dh); };
    polygon(out, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)}, hex(colour, 100));
    polygon(out, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)}, hex(colour, 72));
    polygon(out, {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, hex(colour, 86));
}

const Colour& colour_of(const PackingView& view, std::size_t cell) {
    return palette_colour(view.colour[cell]);
}

void exploded_view(std::string& out, const Layout& box, const PackingView& view) {
    out += "<g stroke=\"#303030\" stroke-width=\"0.7\" stroke-linejoin=\"round\">\n";
    // Painter's order: a cube hides only cubes with smaller z, larger y or smaller x. A cell
    // outside the target is left empty.
    for (int z = 0; z < box.z; ++z)
        for (int y = box.y - 1; y >= 0; --y)
            for (int x = 0; x < box.x; ++x) {
                const auto c = static_cast<std::size_t>(x + box.x * (y + box.y * z));
                if (view.colour[c] != OutsideCell) cube(out, box, x, y, z, colour_of(view, c));
            }
    out += "</g>\n";
    out += "<g font-family=\"sans-serif\" font-size=\"13\" fill=\"#303030\" "
           "text-anchor=\"end\">\n";
    for (int z = 0; z < box.z; ++z) {
        const ScreenPoint at = project(box, 0, 0, LayerLift * z + 0.5);
        out += "<text x=\"" + number(at.x - 8) + "\" y=\"" + number(at.y + 4) +
               "\">z=" + std::to_string(z) + "</text>\n";
    }
    out += "</g>\n";
}

void flat_view(std::string& out, const Layout& box, const PackingView& view, double left,
               double top) {
    const auto cell_at = [&](int x, int y, int z) {
        return static_cast<std::size_t>(x + box.x * (y + box.y * z));
    };
    // Cells are told apart by their characters: each copy has its own, '.' outside.
    const auto piece_at = [&](int x, int y, int z) { return view.text[cell_at(x, y, z)]; };
    std::string cells;
    std::string letters;
    std::string borders;
    std::string labels;
    for (int z = 0; z < box.z; ++z) {
        const double layer_left = left + z * (box.x * FlatCell + FlatGap);
        labels += "<text x=\"" + number(layer_left + box.x * FlatCell / 2) + "\" y=\"" +
                  number(top - 8) + "\">z=" + std::to_string(z) + "</text>\n";
        for (int y = 0; y < box.y; ++y)
            for (int x = 0; x < box.x; ++x) {
                const char piece = piece_at(x, y, z);
                const std::size_t c = cell_at(x, y, z);
                // y grows upwards, as in the terminal drawing.
                const double cx = layer_left + x * FlatCell;
                const double cy = top + (box.y - 1 - y) * FlatCell;
                if (view.colour[c] != OutsideCell) {
                    cells += "<rect x=\"" + number(cx) + "\" y=\"" + number(cy) + "\" width=\"" +
                             number(FlatCell) + "\" height=\"" + number(FlatCell) + "\" fill=\"" +
                             hex(colour_of(view, c), 100) + "\"/>\n";
                    letters += "<text x=\"" + number(cx + FlatCell / 2) + "\" y=\"" +
                               number(cy + FlatCell / 2 + 5) + "\">" + escaped(piece) + "</text>\n";
                }
                const auto line = [&](double x1, double y1, double x2, double y2) {
                    borders += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" +
                               number(x2) + "\" y2=\"" + number(y2) + "\"/>\n";
                };
                // The right and upper edges of each cell, heavy where another piece or the
                // layer's border lies beyond; the layer's outline closes the rest.
                if (x + 1 == box.x || piece_at(x + 1, y, z) != piece)
                    line(cx + FlatCell, cy, cx + FlatCell, cy + FlatCell);
                if (y + 1 == box.y || piece_at(x, y + 1, z) != piece)
                    line(cx, cy, cx + FlatCell, cy);
                if (x == 0) line(cx, cy, cx, cy + FlatCell);
                if (y == 0) line(cx, cy + FlatCell, cx + FlatCell, cy + FlatCell);
            }
    }
    out += "<g stroke=\"#ffffff\" stroke-width=\"0.6\">\n" + cells + "</g>\n";
    out += "<g stroke=\"#202020\" stroke-width=\"2\" stroke-linecap=\"square\">\n" + borders +
           "</g>\n";
    out += "<g font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\" "
           "fill=\"#202020\" text-anchor=\"middle\">\n" +
           letters + "</g>\n";
    out += "<g font-family=\"sans-serif\" font-size=\"13\" fill=\"#303030\" "
           "text-anchor=\"middle\">\n" +
           labels + "</g>\n";
}

} // namespace

std::string svg_picture(const PackingView& view) {
    const Layout box{view.box.x, view.box.y, view.box.z};
    const double flat_left = Margin + LabelRoom + box.exploded_width() + ViewGap;
    const double width = flat_left + box.flat_width() + Margin;
    const double height = Margin + box.exploded_height() + CaptionHeight + Margin;
    const double flat_top = Margin + (box.exploded_height() - box.flat_height()) / 2;
    std::string text;
    for (const char c : view.text) text += escaped(c);

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(width) +
           "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + ' ' +
           number(height) + "\">\n";
    out += "<title>Packing " + text + "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    exploded_view(out, box, view);
    flat_view(out, box, view, flat_left, flat_top);
    out += "<text x=\"" + number(width / 2) + "\" y=\"" + number(height - Margin) +
           "\" font-family=\"monospace\" font-size=\"12\" fill=\"#303030\" "
           "text-anchor=\"middle\">" +
           text + "</text>\n";
    out += "</svg>\n";
    return out;
}

} // namespace cubepack::packing
