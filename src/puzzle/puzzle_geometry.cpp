// Orientations, placements, box rotations and the normal form of a puzzle.
#include "puzzle/puzzle_geometry.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <optional>

namespace cubepack::puzzle {

std::vector<Cube> normalised(std::vector<Cube> cubes) {
    if (cubes.empty()) return cubes;
    Cube low{INT_MAX, INT_MAX, INT_MAX};
    for (const Cube& c : cubes) {
        low.x = std::min(low.x, c.x);
        low.y = std::min(low.y, c.y);
        low.z = std::min(low.z, c.z);
    }
    for (Cube& c : cubes) c = {c.x - low.x, c.y - low.y, c.z - low.z};
    std::sort(cubes.begin(), cubes.end());
    return cubes;
}

namespace {

// The cubes turned by r and normalised, into out, whose room is used again: the orientations
// of a piece take one buffer, not one vector for each of the 24 or 48 turns. The turn is the
// signed permutation that r is, q[i] = sign[i] * v[axis[i]], as turn() computes it.
void turn_into(const Rotation& r, std::span<const Cube> cubes, std::vector<Cube>& out) {
    std::array<std::size_t, 3> axis{};
    std::array<int, 3> sign{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (r.m[i][j] != 0) {
                axis[i] = j;
                sign[i] = r.m[i][j];
            }
    out.clear();
    Cube low{INT_MAX, INT_MAX, INT_MAX};
    for (const Cube& c : cubes) {
        const std::array<int, 3> v{c.x, c.y, c.z};
        const Cube q{sign[0] * v[axis[0]], sign[1] * v[axis[1]], sign[2] * v[axis[2]]};
        low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
        out.push_back(q);
    }
    for (Cube& c : out) c = {c.x - low.x, c.y - low.y, c.z - low.z};
    std::sort(out.begin(), out.end());
}

} // namespace

std::vector<Cube> turned(const Rotation& r, std::span<const Cube> cubes) {
    std::vector<Cube> out;
    out.reserve(cubes.size());
    turn_into(r, cubes, out);
    return out;
}

std::vector<std::vector<Cube>> orientations(std::span<const Cube> cubes,
                                            std::span<const Rotation> order) {
    std::vector<std::vector<Cube>> out;
    std::vector<Cube> t;
    t.reserve(cubes.size());
    for (const Rotation& r : order) {
        turn_into(r, cubes, t);
        if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

std::vector<Cube> canonical_orientation(std::span<const Cube> cubes,
                                        std::span<const Rotation> order) {
    // The least of all turns is the least of the distinct ones.
    std::vector<Cube> least;
    std::vector<Cube> t;
    t.reserve(cubes.size());
    for (const Rotation& r : order) {
        turn_into(r, cubes, t);
        if (least.empty() || t < least) least = t;
    }
    return least;
}

bool face_connected(std::span<const Cube> cubes) {
    if (cubes.empty()) return false;
    std::vector<Cube> sorted(cubes.begin(), cubes.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<bool> reached(sorted.size(), false);
    std::vector<std::size_t> stack{0};
    reached[0] = true;
    std::size_t count = 1;
    while (!stack.empty()) {
        const Cube c = sorted[stack.back()];
        stack.pop_back();
        const std::array<Cube, 6> next{{{c.x - 1, c.y, c.z},
                                        {c.x + 1, c.y, c.z},
                                        {c.x, c.y - 1, c.z},
                                        {c.x, c.y + 1, c.z},
                                        {c.x, c.y, c.z - 1},
                                        {c.x, c.y, c.z + 1}}};
        for (const Cube& n : next) {
            const auto it = std::lower_bound(sorted.begin(), sorted.end(), n);
            if (it == sorted.end() || *it != n) continue;
            const auto i = static_cast<std::size_t>(it - sorted.begin());
            if (reached[i]) continue;
            reached[i] = true;
            ++count;
            stack.push_back(i);
        }
    }
    return count == sorted.size();
}

BoxSize extents(std::span<const Cube> cubes) {
    BoxSize e{0, 0, 0};
    for (const Cube& c : cubes) {
        e.x = std::max(e.x, c.x + 1);
        e.y = std::max(e.y, c.y + 1);
        e.z = std::max(e.z, c.z + 1);
    }
    return e;
}

BoxSize turned_box(const Rotation& r, BoxSize box) {
    const Cube s = turn(r, {box.x, box.y, box.z});
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

namespace {

// Where a turn takes the cells of a box, as turned_cell does, without working it out again
// for each cell: the image of cell (x, y, z) is offset + x step[0] + y step[1] + z step[2].
struct CellTurn {
    int offset = 0;
    std::array<int, 3> step{};

    CellTurn(const Rotation& r, BoxSize box) {
        const std::array<int, 3> side{box.x, box.y, box.z};
        const BoxSize out = turned_box(r, box);
        const std::array<int, 3> stride{1, out.x, out.x * out.y};
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
                if (r.m[i][j] > 0) step[j] = stride[i];
                if (r.m[i][j] < 0) {
                    step[j] = -stride[i];
                    offset += stride[i] * (side[j] - 1);
                }
            }
    }
};

// Calls f(cell, its image under r) for every cell of the box, in the order of the cells.
template <typename F>
void for_each_turned_cell(const Rotation& r, BoxSize box, F&& f) {
    const CellTurn t(r, box);
    int c = 0;
    for (int z = 0; z < box.z; ++z)
        for (int y = 0; y < box.y; ++y)
            for (int x = 0; x < box.x; ++x, ++c) f(c, t.offset + x * t.step[0] + y * t.step[1] + z * t.step[2]);
}

CellMask turned_target(const Rotation& r, BoxSize box, CellMask target) {
    CellMask out;
    for_each_turned_cell(r, box, [&](int c, int image) {
        if (target.test(c)) out.set(image);
    });
    return out;
}

} // namespace

int turned_cell(const Rotation& r, BoxSize box, int c) {
    const std::array<int, 3> side{box.x, box.y, box.z};
    const Cube p = box.cube(c);
    const std::array<int, 3> v{p.x, p.y, p.z};
    std::array<int, 3> q{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            if (r.m[i][j] > 0) q[i] = v[j];
            if (r.m[i][j] < 0) q[i] = side[j] - 1 - v[j];
        }
    return turned_box(r, box).cell({q[0], q[1], q[2]});
}

Puzzle turned_puzzle(const Puzzle& puzzle, const Rotation& r) {
    Puzzle out = puzzle;
    out.box = turned_box(r, puzzle.box);
    out.target = turned_target(r, puzzle.box, puzzle.target);
    if (puzzle.rules.one_sided)
        for (PieceType& p : out.pieces) p.cubes = turned(r, p.cubes);
    return out;
}

int flat_axis(BoxSize box) {
    if (box.z == 1) return 2;
    if (box.y == 1) return 1;
    if (box.x == 1) return 0;
    return -1;
}

std::vector<Rotation> piece_turns(const Puzzle& puzzle) {
    if (puzzle.rules.one_sided) {
        // The turns that keep the box's flat axis where it points: the turns in its plane.
        const int axis = flat_axis(puzzle.box);
        std::vector<Rotation> out;
        const auto n = static_cast<std::size_t>(axis < 0 ? 2 : axis);
        for (const Rotation& r : Rotations)
            if (r.m[n][n] == 1) out.push_back(r);
        return out;
    }
    if (puzzle.rules.mirror_pieces) return {OrthogonalMaps.begin(), OrthogonalMaps.end()};
    return {Rotations.begin(), Rotations.end()};
}

std::vector<CellMask> type_placements(const Puzzle& puzzle, int type) {
    return placements(puzzle.box, puzzle.target,
                      puzzle.pieces[static_cast<std::size_t>(type)].cubes, piece_turns(puzzle));
}

namespace {

// For each type, its allowed shapes, sorted.
using ShapeSets = std::vector<std::vector<std::vector<Cube>>>;

// Each type's allowed shapes: its orientations under the puzzle's turns.
ShapeSets allowed_shapes(const Puzzle& puzzle) {
    const std::vector<Rotation> turns = piece_turns(puzzle);
    ShapeSets out;
    for (const PieceType& p : puzzle.pieces) {
        std::vector<std::vector<Cube>> shapes = orientations(p.cubes, turns);
        std::sort(shapes.begin(), shapes.end());
        out.push_back(std::move(shapes));
    }
    return out;
}

// Whether the map r takes each type's allowed shapes onto those of a type of as many copies:
// the set of pieces is its own image. Fills types (when given) with the type each goes
// onto, or missing (when given) with the first type that has none.
bool maps_shapes(const Puzzle& puzzle, const ShapeSets& shapes, const Rotation& r,
                 std::array<std::uint8_t, MaxPieceTypes>* types, int* missing) {
    for (std::size_t t = 0; t < shapes.size(); ++t) {
        std::vector<std::vector<Cube>> image;
        for (const std::vector<Cube>& s : shapes[t]) image.push_back(turned(r, s));
        std::sort(image.begin(), image.end());
        std::size_t u = 0;
        while (u < shapes.size() &&
               (shapes[u] != image || puzzle.pieces[u].copies != puzzle.pieces[t].copies))
            ++u;
        if (u == shapes.size()) {
            if (missing != nullptr) *missing = static_cast<int>(t);
            return false;
        }
        if (types != nullptr) (*types)[t] = static_cast<std::uint8_t>(u);
    }
    return true;
}

} // namespace

int first_unmirrored_type(const Puzzle& puzzle) {
    const auto shapes = allowed_shapes(puzzle);
    int missing = -1;
    for (std::size_t i = Rotations.size(); i < OrthogonalMaps.size(); ++i)
        if (maps_shapes(puzzle, shapes, OrthogonalMaps[i], nullptr, nullptr)) return -1;
    maps_shapes(puzzle, shapes, OrthogonalMaps[Rotations.size()], nullptr, &missing);
    return missing;
}

namespace {

std::vector<BoxRotation> box_maps(BoxSize box, std::span<const Rotation> maps) {
    std::vector<BoxRotation> out;
    // A map is a KiB: room for the ones kept, not for all, nor grown one at a time.
    out.reserve(static_cast<std::size_t>(std::count_if(
        maps.begin(), maps.end(), [&](const Rotation& r) { return turned_box(r, box) == box; })));
    for (const Rotation& r : maps) {
        if (turned_box(r, box) != box) continue;
        BoxRotation g{r, {}};
        for_each_turned_cell(r, box, [&](int c, int image) {
            g.image[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(image);
        });
        out.push_back(g);
    }
    return out;
}

} // namespace

std::vector<BoxRotation> box_rotations(BoxSize box) {
    return box_maps(box, Rotations);
}

CellMask rotate(const BoxRotation& g, CellMask cells) {
    CellMask out;
    cells.for_each([&](int c) { out.set(g.image[static_cast<std::size_t>(c)]); });
    return out;
}

std::vector<BoxRotation> rotation_group(const Puzzle& puzzle) {
    const bool mirrors = puzzle.rules.mirror_packings;
    std::vector<BoxRotation> maps = box_maps(
        puzzle.box, mirrors ? std::span<const Rotation>(OrthogonalMaps) : std::span(Rotations));
    const bool turns_freely = !puzzle.rules.any();
    const ShapeSets shapes = turns_freely ? ShapeSets{} : allowed_shapes(puzzle);
    std::vector<BoxRotation> group;
    group.reserve(maps.size());
    for (BoxRotation& g : maps) {
        if (rotate(g, puzzle.target) != puzzle.target) continue;
        // Pieces that turn freely go onto their own type under every rotation.
        if (!turns_freely && !maps_shapes(puzzle, shapes, g.rotation, &g.type_image, nullptr))
            continue;
        const auto same = [&](const BoxRotation& h) {
            return h.type_image == g.type_image &&
                   std::equal(h.image.begin(), h.image.begin() + puzzle.box.cells(),
                              g.image.begin());
        };
        if (is_reflection(g.rotation) && std::any_of(group.begin(), group.end(), same)) continue;
        group.push_back(g);
    }
    return group;
}

std::vector<CellMask> placements(BoxSize box, CellMask target, std::span<const Cube> cubes,
                                 std::span<const Rotation> order) {
    std::vector<CellMask> out;
    std::vector<int> step; // each cube's cell at offset (0, 0, 0): at an offset it moves by
                           // the offset's cell
    for (const std::vector<Cube>& o : orientations(cubes, order)) {
        const BoxSize e = extents(o);
        step.clear();
        for (const Cube& c : o) step.push_back(box.cell(c));
        // Most offsets of a shape with holes leave it at its first cube or two, so the cells
        // are tested before any mask is made, each the cube's own plus the offset's. Tested
        // as each was set, each worked out from its coordinates, the heptominoes in 24 x 16
        // (21 pieces of up to 24 orientations, each in its pocket only) took 3.9 M
        // instructions to read, so 2.7 M; their placements come far quicker so, the
        // pentominoes' in 3 x 4 x 5 a little, the Soma cube's no slower. A test of all
        // offsets at once, a shift of the target for each cube, was quicker still there but
        // slower on a full box (the Soma cube's: eight words a shift).
        for (int dz = 0; dz + e.z <= box.z; ++dz)
            for (int dy = 0; dy + e.y <= box.y; ++dy)
                for (int dx = 0; dx + e.x <= box.x; ++dx) {
                    const int base = box.cell({dx, dy, dz});
                    bool inside = true;
                    for (const int c : step)
                        if (!target.test(base + c)) {
                            inside = false;
                            break;
                        }
                    if (!inside) continue;
                    CellMask m;
                    for (const int c : step) m.set(base + c);
                    out.push_back(m);
                }
    }
    return out;
}

bool qualifies_as_symmetry_piece(const Puzzle& puzzle, int type) {
    if (puzzle.pieces[static_cast<std::size_t>(type)].copies != 1) return false;
    return qualifies_as_symmetry_piece(puzzle, type, rotation_group(puzzle));
}

bool qualifies_as_symmetry_piece(const Puzzle& puzzle, int type,
                                 std::span<const BoxRotation> group) {
    const PieceType& piece = puzzle.pieces[static_cast<std::size_t>(type)];
    if (piece.copies != 1) return false;
    // A map that takes the piece onto another type's leaves no placement of it to keep.
    for (const BoxRotation& g : group)
        if (g.type_image[static_cast<std::size_t>(type)] != type) return false;
    for (const CellMask m : type_placements(puzzle, type))
        for (std::size_t g = 1; g < group.size(); ++g)
            if (rotate(group[g], m) == m) return false;
    return true;
}

namespace {

// Names for the pieces of the normal form, one per type up to the limit: letters first, as
// for every puzzle of up to 52 types, then digits and signs.
constexpr std::string_view NormalNames =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%&*+-=?@^_~";
static_assert(NormalNames.size() >= MaxPieceTypes);

struct NormalPiece {
    std::vector<Cube> cubes; // canonical orientation
    int copies = 1;
    int original = 0; // index in the puzzle

    // Smaller pieces first, so the form reads in a natural order.
    friend bool operator<(const NormalPiece& a, const NormalPiece& b) {
        if (a.cubes.size() != b.cubes.size()) return a.cubes.size() < b.cubes.size();
        if (a.cubes != b.cubes) return a.cubes < b.cubes;
        return a.copies < b.copies;
    }
};

// Contract: puzzle is in the engine's orientation (one-sided pieces turn with the box).
std::vector<NormalPiece> normal_pieces(const Puzzle& puzzle) {
    const std::vector<Rotation> turns = piece_turns(puzzle);
    std::vector<NormalPiece> order;
    for (std::size_t i = 0; i < puzzle.pieces.size(); ++i)
        order.push_back({canonical_orientation(puzzle.pieces[i].cubes, turns),
                         puzzle.pieces[i].copies, static_cast<int>(i)});
    std::sort(order.begin(), order.end());
    return order;
}

void append_choice(std::string& out, std::string_view keyword, const std::optional<int>& choice,
                   const std::vector<NormalPiece>& order) {
    if (!choice) return;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].original == *choice) {
            out += keyword;
            out += ' ';
            out += NormalNames[i];
            out += '\n';
        }
}

} // namespace

namespace {

// The sides in the engine's order: the shortest first (running fastest), the longest last,
// sides of one cell after all others. The search fills the lowest empty cell first; with the
// short sides first it closes off a slice of the box soon and so meets a dead end early.
// Measured with bench/cell_order: the twelve pentominoes in 5 x 12 and in 2 x 3 x 10 count
// far faster so than the other way round; where a side is one cell does not matter, so it
// goes last and a flat puzzle keeps its X Y 1.
bool engine_side_order(int a, int b) {
    if ((a == 1) != (b == 1)) return b == 1;
    return a < b;
}

} // namespace

Rotation engine_turn(const Puzzle& puzzle) {
    std::array<int, 3> sides{puzzle.box.x, puzzle.box.y, puzzle.box.z};
    std::sort(sides.begin(), sides.end(), engine_side_order);
    const BoxSize engine_box{sides[0], sides[1], sides[2]};
    Rotation best;
    std::optional<CellMask> least;
    for (const Rotation& r : Rotations) {
        if (turned_box(r, puzzle.box) != engine_box) continue;
        // A box filled whole is the same target under every turn: the first turn is taken.
        if (puzzle.fills_box()) return r;
        const CellMask target = turned_target(r, puzzle.box, puzzle.target);
        if (!least || target < *least) {
            least = target;
            best = r;
        }
    }
    return best;
}

std::vector<int> file_cells(const Puzzle& puzzle) {
    return file_cells(puzzle, engine_turn(puzzle));
}

std::vector<int> file_cells(const Puzzle& puzzle, const Rotation& r) {
    std::vector<int> out(static_cast<std::size_t>(puzzle.box.cells()));
    for_each_turned_cell(r, puzzle.box,
                         [&](int c, int image) { out[static_cast<std::size_t>(image)] = c; });
    return out;
}

std::string normal_form(const Puzzle& given) {
    const Puzzle puzzle = turned_puzzle(given, engine_turn(given));
    const BoxSize b = puzzle.box;
    const std::string sides =
        std::to_string(b.x) + ' ' + std::to_string(b.y) + ' ' + std::to_string(b.z) + '\n';
    std::string out;
    if (puzzle.fills_box()) {
        out = "box " + sides;
    } else {
        out = "shape " + sides;
        for (int c = 0; c < b.cells(); ++c) {
            out += puzzle.target.test(c) ? 'x' : '.';
            if ((c + 1) % b.x == 0) out += '\n';
        }
    }
    // A rule changes the count, so it is part of the puzzle.
    if (puzzle.rules.mirror_packings) out += "mirror packings\n";
    if (puzzle.rules.mirror_pieces) out += "mirror pieces\n";
    if (puzzle.rules.one_sided) out += "one-sided\n";
    const std::vector<NormalPiece> order = normal_pieces(puzzle);
    for (std::size_t i = 0; i < order.size() && i < NormalNames.size(); ++i) {
        out += "piece ";
        out += NormalNames[i];
        if (order[i].copies != 1) out += ' ' + std::to_string(order[i].copies);
        out += " :";
        for (const Cube& c : order[i].cubes)
            out +=
                ' ' + std::to_string(c.x) + ',' + std::to_string(c.y) + ',' + std::to_string(c.z);
        out += '\n';
    }
    append_choice(out, "pivot", puzzle.pivot, order);
    append_choice(out, "symmetry", puzzle.symmetry, order);
    return out;
}

std::vector<int> normal_order(const Puzzle& puzzle) {
    std::vector<int> out;
    for (const NormalPiece& p : normal_pieces(turned_puzzle(puzzle, engine_turn(puzzle))))
        out.push_back(p.original);
    return out;
}

Normalisation normalise(const Puzzle& given) {
    Normalisation n;
    n.turn = engine_turn(given);
    Puzzle& out = n.puzzle;
    out = turned_puzzle(given, n.turn);
    // Each piece's least orientation, found once for the order and kept for the puzzle.
    std::vector<NormalPiece> pieces = normal_pieces(out);
    for (const NormalPiece& p : pieces) n.order.push_back(p.original);
    const std::vector<int>& order = n.order;
    const auto moved = [&](const std::optional<int>& choice) -> std::optional<int> {
        if (!choice) return std::nullopt;
        return static_cast<int>(std::find(order.begin(), order.end(), *choice) - order.begin());
    };
    std::vector<PieceType> turned = std::move(out.pieces);
    out.pieces.clear();
    for (NormalPiece& p : pieces) {
        PieceType t = std::move(turned[static_cast<std::size_t>(p.original)]);
        t.cubes = std::move(p.cubes);
        out.pieces.push_back(std::move(t));
    }
    out.pivot = moved(out.pivot);
    out.symmetry = moved(out.symmetry);
    return n;
}

Puzzle normalised_puzzle(const Puzzle& given) {
    return normalise(given).puzzle;
}

std::uint64_t puzzle_hash(const Puzzle& puzzle) {
    return fnv1a64(normal_form(puzzle));
}

} // namespace cubepack::puzzle
