// Turning pieces and boxes: a piece's orientations and placements, a box's rotation group,
// and the normal form of a puzzle with its fingerprint.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/fnv_hash.h"
#include "puzzle/puzzle.h"

namespace cubepack::puzzle {

// A proper rotation of space that maps the axes onto the axes: a signed permutation matrix
// of determinant +1. Cube q = m * p.
struct Rotation {
    std::array<std::array<int, 3>, 3> m{};

    friend constexpr bool operator==(const Rotation&, const Rotation&) = default;
};

// The rotation that undoes r: its transpose.
constexpr Rotation inverse(const Rotation& r) {
    Rotation out;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) out.m[i][j] = r.m[j][i];
    return out;
}

constexpr Cube turn(const Rotation& r, Cube p) {
    const std::array<int, 3> v{p.x, p.y, p.z};
    std::array<int, 3> q{};
    for (std::size_t i = 0; i < 3; ++i)
        q[i] = r.m[i][0] * v[0] + r.m[i][1] * v[1] + r.m[i][2] * v[2];
    return {q[0], q[1], q[2]};
}

namespace detail {
constexpr std::array<Rotation, 24> make_rotations() {
    std::array<Rotation, 24> out{};
    std::size_t n = 0;
    constexpr std::array<std::array<int, 3>, 6> Permutations{
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    constexpr std::array<int, 6> PermutationSign{1, -1, -1, 1, 1, -1};
    for (std::size_t p = 0; p < Permutations.size(); ++p)
        for (int signs = 0; signs < 8; ++signs) {
            Rotation r;
            int product = PermutationSign[p];
            for (std::size_t i = 0; i < 3; ++i) {
                const int s = (signs >> i & 1) != 0 ? -1 : 1;
                r.m[i][static_cast<std::size_t>(Permutations[p][i])] = s;
                product *= s;
            }
            if (product == 1) out[n++] = r; // a mirror image is not a rotation
        }
    return out;
}
} // namespace detail

// The 24 rotations of the cube, the identity first.
inline constexpr std::array<Rotation, 24> Rotations = detail::make_rotations();

namespace detail {
// The 24 rotations, then each of them after the mirror x to -x: every signed permutation.
constexpr std::array<Rotation, 48> make_orthogonal_maps() {
    std::array<Rotation, 48> out{};
    for (std::size_t i = 0; i < Rotations.size(); ++i) {
        out[i] = Rotations[i];
        Rotation m = Rotations[i];
        for (std::size_t row = 0; row < 3; ++row) m.m[row][0] = -m.m[row][0];
        out[i + Rotations.size()] = m;
    }
    return out;
}
} // namespace detail

// The 48 maps of space that map the axes onto the axes: the rotations first, in their order,
// then the 24 mirror maps (determinant -1), which the Rotation type holds as well.
inline constexpr std::array<Rotation, 48> OrthogonalMaps = detail::make_orthogonal_maps();

// Whether the map turns space inside out (a mirror map) rather than rotating it.
constexpr bool is_reflection(const Rotation& r) {
    const auto& m = r.m;
    const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0;
}

// A puzzle's counting group is made of the cube's orthogonal maps: none has more than 48,
// and only a puzzle counted up to reflection has more than the 24 rotations.
inline constexpr int MaxGroupOrder = static_cast<int>(OrthogonalMaps.size());

namespace detail {
constexpr Rotation times(const Rotation& a, const Rotation& b) {
    Rotation out;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t k = 0; k < 3; ++k) out.m[i][j] += a.m[i][k] * b.m[k][j];
    return out;
}

// The order in which the built-in pieces' quarter turns first reach each rotation: the turns
// about z of the piece, then up to three turns about x of each of those, then about y of all
// found so far (src/pieces/pieces.cpp), each rotation kept where it first appears.
constexpr std::array<Rotation, 24> make_turn_order() {
    constexpr Rotation AboutZ{{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}}; // (x, y, z) to (y, -x, z)
    constexpr Rotation AboutX{{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}}; // to (x, -z, y)
    constexpr Rotation AboutY{{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}}; // to (z, y, -x)
    std::array<Rotation, 64> words{};
    std::size_t n = 1;
    words[0] = Rotations[0];
    for (int a = 1; a < 4; ++a, ++n) words[n] = times(AboutZ, words[n - 1]);
    for (const Rotation turn : {AboutX, AboutY}) {
        const std::size_t present = n;
        for (std::size_t j = 0; j < present; ++j) {
            Rotation w = words[j];
            for (int b = 0; b < 3; ++b, ++n) words[n] = w = times(turn, w);
        }
    }
    std::array<Rotation, 24> out{};
    std::size_t kept = 0;
    for (const Rotation& w : words) {
        bool seen = false;
        for (std::size_t i = 0; i < kept; ++i) seen = seen || out[i] == w;
        if (!seen) out[kept++] = w;
    }
    return out;
}
} // namespace detail

// The 24 rotations in the order the built-in pieces' quarter turns reach them, the identity
// first: the built-in job lists a piece's orientations in this order, as cubepack_st does,
// so that its search, and so its list of packings, goes the same way.
inline constexpr std::array<Rotation, 24> TurnOrder = detail::make_turn_order();
static_assert(TurnOrder[23] != Rotation{}, "the quarter turns reach every rotation");

// The cubes moved so that their smallest x, y and z are 0, sorted, repeats kept.
std::vector<Cube> normalised(std::vector<Cube> cubes);

// The piece turned by r, normalised.
std::vector<Cube> turned(const Rotation& r, std::span<const Cube> cubes);

// The distinct orientations of a piece under the 24 rotations, the piece as given (normalised)
// first, the rest in the order of Rotations (or of the order given). A piece that s rotations
// leave unchanged has 24/s.
std::vector<std::vector<Cube>> orientations(std::span<const Cube> cubes,
                                            std::span<const Rotation> order = Rotations);

// One orientation chosen among all, the same for every orientation of one piece: the least.
std::vector<Cube> canonical_orientation(std::span<const Cube> cubes,
                                        std::span<const Rotation> order = Rotations);

// Whether every cube can be reached from every other through shared faces.
bool face_connected(std::span<const Cube> cubes);

// Largest coordinate plus one, on each axis, of normalised cubes.
BoxSize extents(std::span<const Cube> cubes);

// The box that r turns box into: its sides permuted.
BoxSize turned_box(const Rotation& r, BoxSize box);

// The cell of turned_box(r, box) that r turns cell c of box into: the turned box is moved back
// so that its cells start at (0, 0, 0) again.
int turned_cell(const Rotation& r, BoxSize box, int c);

// Each type onto itself: the type image of every rotation of a puzzle whose pieces turn
// freely.
constexpr std::array<std::uint8_t, MaxPieceTypes> identity_types() {
    std::array<std::uint8_t, MaxPieceTypes> out{};
    for (std::size_t t = 0; t < out.size(); ++t) out[t] = static_cast<std::uint8_t>(t);
    return out;
}

// A map that takes the box onto itself, with the cell each cell goes to, and, in a puzzle's
// counting group, the type each type's pieces go onto: a mirror map, or a turn-over of
// one-sided pieces, takes a piece onto the type of its mirror image.
struct BoxRotation {
    Rotation rotation; // a mirror map only in the group of a puzzle counted up to reflection
    std::array<std::uint16_t, MaxCells> image{}; // image[c] for c < box.cells()
    std::array<std::uint8_t, MaxPieceTypes> type_image = identity_types();
};

// The axis along which the box is one cell thick (0 for x, 1 y, 2 z; z first when several
// are), or -1 when the box is not flat.
int flat_axis(BoxSize box);

// The maps a piece of the puzzle may be placed by, the identity first: the 24 rotations; all
// 48 maps under mirror pieces; for one-sided pieces, the four turns about the box's flat axis.
std::vector<Rotation> piece_turns(const Puzzle& puzzle);

// Every placement of type t of the puzzle inside its target, by the puzzle's turns.
std::vector<CellMask> type_placements(const Puzzle& puzzle, int type);

// Whether the mirror image of every packing would be a packing of the puzzle: some mirror
// map takes its pieces onto its pieces. Always so for a flat puzzle, whose own plane
// mirrors it; for the others, whether the pieces with their copies are their own mirror
// image. The first type whose mirror image is missing, or -1.
int first_unmirrored_type(const Puzzle& puzzle);

// The puzzle turned as a whole by r: its box and its target turned, its pieces as they are
// (they are free to turn, so the turn changes neither what fits nor the count), except that
// one-sided pieces, which may not be turned over, turn with the box.
Puzzle turned_puzzle(const Puzzle& puzzle, const Rotation& r);

// The rotations that map an X x Y x Z box onto itself: 4 when the sides all differ, 8 when
// two are equal, 24 for a cube. The identity first.
std::vector<BoxRotation> box_rotations(BoxSize box);

// The puzzle's counting group: the box rotations (and under mirror packings the box's mirror
// maps) that map the target onto itself and the pieces' allowed placements onto allowed
// placements of the same pieces, each with the type each type goes onto. The rotations come
// first, in the order of box_rotations; a mirror map that moves cells and types just as an
// element already found does (the plane's own mirror of a flat box) is left out.
std::vector<BoxRotation> rotation_group(const Puzzle& puzzle);

// The cells a rotation moves a set of cells to.
CellMask rotate(const BoxRotation& g, CellMask cells);

// Every placement of the piece inside the target: each orientation at each position where
// all its cubes are target cells. In the order of orientations(), then by position z, y, x.
std::vector<CellMask> placements(BoxSize box, CellMask target, std::span<const Cube> cubes,
                                 std::span<const Rotation> order = Rotations);

// Whether keeping one placement of this type per rotation class counts each packing once with
// its rotated copies: true when it occurs once and no rotation of the group but the identity
// leaves one of its placements where it is.
bool qualifies_as_symmetry_piece(const Puzzle& puzzle, int type);
// The same with the puzzle's group, rotation_group(puzzle), given: for a caller that asks of
// every type.
bool qualifies_as_symmetry_piece(const Puzzle& puzzle, int type,
                                 std::span<const BoxRotation> group);

// The turn that brings a puzzle into the engine's orientation, whose cells the job numbers:
// the sides of the box from the shortest (varying fastest) to the longest, the sides of one
// cell last. Of the turns that do so, the one that leaves the least target; so every way of
// writing one puzzle, its box in any axis order or its shape turned, comes to the same cells.
Rotation engine_turn(const Puzzle& puzzle);

// For each cell of the normalised puzzle's box, the cell of the puzzle's own box that it is:
// how the job's cells are written back in the file's order.
std::vector<int> file_cells(const Puzzle& puzzle);
// The same with the engine turn given, for a caller that has it.
std::vector<int> file_cells(const Puzzle& puzzle, const Rotation& engine_turn);

// The puzzle written out in one fixed way, as a puzzle file: the same for any spacing,
// comments, names, order of pieces, orientation a piece was drawn in, or turn of the whole
// puzzle (it is written in the engine's orientation). Pieces are renamed in their sorted
// order (A, B, ...); the file's pivot and symmetry choices stay, under the new names, since
// they change how the work is split.
std::string normal_form(const Puzzle& puzzle);

// The puzzle's types in the order of its normal form, by their index in the puzzle.
std::vector<int> normal_order(const Puzzle& puzzle);

// The puzzle turned into the engine's orientation, with its types in that order, each turned
// to its least orientation, names and copies kept, pivot and symmetry following their
// pieces: two files with one normal form give the same puzzle here, and so the same split of
// the work.
Puzzle normalised_puzzle(const Puzzle& puzzle);

// What normal_order, normalised_puzzle and engine_turn give, worked out together once.
struct Normalisation {
    Rotation turn;          // engine_turn
    std::vector<int> order; // normal_order
    Puzzle puzzle;          // normalised_puzzle
};
Normalisation normalise(const Puzzle& puzzle);

// The hash of puzzles, and of the journals and shard results that name them (whose room
// stands on this one, not on board/).
using cubepack::fnv1a64;

// The fingerprint of a puzzle: the hash of its normal form.
std::uint64_t puzzle_hash(const Puzzle& puzzle);

} // namespace cubepack::puzzle
