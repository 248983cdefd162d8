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

// Screen width and height of the exploded view: x + y spans BoxX + BoxY edges across; the
// box's corners lie BoxY / 2 edges above and BoxX / 2 below a layer's base point.
constexpr double ExplodedWidth = Cos30 * Edge * (BoxX + BoxY);
constexpr double ExplodedHeight = Edge * (0.5 * (BoxX + BoxY) + LayerLift * (BoxZ - 1) + 1.0);
constexpr double FlatWidth = BoxZ * BoxX * FlatCell + (BoxZ - 1) * FlatGap;
constexpr double FlatHeight = BoxY * FlatCell;
constexpr double LabelRoom = 34.0; // left of the exploded view, for "z=0".."z=4"

struct ScreenPoint {
    double x;
    double y;
};

// Where box point (x, y, h) lands, h counting cube edges up from the floor of layer 0. The
// view looks down from the corner of large x and small y, so x runs right and down the
// page, y right and up, and the faces seen are the tops, the x = 3 sides and the y = 0 sides.
ScreenPoint project(double x, double y, double h) {
    const double base_y = Margin + Edge * (0.5 * BoxY + LayerLift * (BoxZ - 1) + 1.0);
    return {Margin + LabelRoom + Cos30 * Edge * (x + y), base_y + 0.5 * Edge * (x - y) - Edge * h};
}

std::string hex(const Colour& c, int percent) {
    const auto shade = [percent](std::uint8_t v) { return v * percent / 100; };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", shade(c.red), shade(c.green), shade(c.blue));
    return text;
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
void cube(std::string& out, int x, int y, int z, const Colour& colour) {
    const double h = LayerLift * z;
    const auto p = [&](int dx, int dy, int dh) { return project(x + dx, y + dy, h + dh); };
    polygon(out, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)}, hex(colour, 100));
    polygon(out, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)}, hex(colour, 72));
    polygon(out, {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, hex(colour, 86));
}

void exploded_view(std::string& out, const Packing& packing) {
    out += "<g stroke=\"#303030\" stroke-width=\"0.7\" stroke-linejoin=\"round\">\n";
    // Painter's order: a cube hides only cubes with smaller z, larger y or smaller x.
    for (int z = 0; z < BoxZ; ++z)
        for (int y = BoxY - 1; y >= 0; --y)
            for (int x = 0; x < BoxX; ++x) {
                const int piece = packing.pieces[static_cast<std::size_t>(cell_index(x, y, z))];
                cube(out, x, y, z, PieceColours[static_cast<std::size_t>(piece)]);
            }
    out += "</g>\n";
    out += "<g font-family=\"sans-serif\" font-size=\"13\" fill=\"#303030\" "
           "text-anchor=\"end\">\n";
    for (int z = 0; z < BoxZ; ++z) {
        const ScreenPoint at = project(0, 0, LayerLift * z + 0.5);
        out += "<text x=\"" + number(at.x - 8) + "\" y=\"" + number(at.y + 4) +
               "\">z=" + std::to_string(z) + "</text>\n";
    }
    out += "</g>\n";
}

void flat_view(std::string& out, const Packing& packing, double left, double top) {
    const auto piece_at = [&](int x, int y, int z) {
        return packing.pieces[static_cast<std::size_t>(cell_index(x, y, z))];
    };
    std::string cells;
    std::string letters;
    std::string borders;
    std::string labels;
    for (int z = 0; z < BoxZ; ++z) {
        const double layer_left = left + z * (BoxX * FlatCell + FlatGap);
        labels += "<text x=\"" + number(layer_left + BoxX * FlatCell / 2) + "\" y=\"" +
                  number(top - 8) + "\">z=" + std::to_string(z) + "</text>\n";
        for (int y = 0; y < BoxY; ++y)
            for (int x = 0; x < BoxX; ++x) {
                const int piece = piece_at(x, y, z);
                // y grows upwards, as in the terminal drawing.
                const double cx = layer_left + x * FlatCell;
                const double cy = top + (BoxY - 1 - y) * FlatCell;
                cells += "<rect x=\"" + number(cx) + "\" y=\"" + number(cy) + "\" width=\"" +
                         number(FlatCell) + "\" height=\"" + number(FlatCell) + "\" fill=\"" +
                         hex(PieceColours[static_cast<std::size_t>(piece)], 100) + "\"/>\n";
                letters += "<text x=\"" + number(cx + FlatCell / 2) + "\" y=\"" +
                           number(cy + FlatCell / 2 + 5) + "\">" +
                           std::string(1, piece_letter(piece)) + "</text>\n";
                const auto line = [&](double x1, double y1, double x2, double y2) {
                    borders += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" +
                               number(x2) + "\" y2=\"" + number(y2) + "\"/>\n";
                };
                // The right and upper edges of each cell, heavy where another piece or the
                // layer's border lies beyond; the layer's outline closes the rest.
                if (x + 1 == BoxX || piece_at(x + 1, y, z) != piece)
                    line(cx + FlatCell, cy, cx + FlatCell, cy + FlatCell);
                if (y + 1 == BoxY || piece_at(x, y + 1, z) != piece)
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

std::string svg_picture(const Packing& packing) {
    const double flat_left = Margin + LabelRoom + ExplodedWidth + ViewGap;
    const double width = flat_left + FlatWidth + Margin;
    const double height = Margin + ExplodedHeight + CaptionHeight + Margin;
    const double flat_top = Margin + (ExplodedHeight - FlatHeight) / 2;
    const std::string text = format_packing(packing);

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(width) +
           "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + ' ' +
           number(height) + "\">\n";
    out += "<title>Packing " + text + "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    exploded_view(out, packing);
    flat_view(out, packing, flat_left, flat_top);
    out += "<text x=\"" + number(width / 2) + "\" y=\"" + number(height - Margin) +
           "\" font-family=\"monospace\" font-size=\"12\" fill=\"#303030\" "
           "text-anchor=\"middle\">" +
           text + "</text>\n";
    out += "</svg>\n";
    return out;
}

} // namespace cubepack::packing
