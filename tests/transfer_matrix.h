// Tilings by monominoes, dominoes and trominoes counted by a transfer matrix: a truth for
// boards of any length that shares nothing with the reference counter or the engine but the
// list of the 24 rotations.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack::transfer {

enum class Tile : std::uint8_t { Monomino, Domino, StraightTromino, LTromino };

// One tile kind and the exact number of copies a tiling uses.
struct TileCopies {
    Tile tile;
    int copies;
};

// The tile as cubes, drawn in one orientation.
inline std::vector<puzzle::Cube> tile_cubes(Tile tile) {
    switch (tile) {
    case Tile::Monomino:
        return {{0, 0, 0}};
    case Tile::Domino:
        return {{0, 0, 0}, {1, 0, 0}};
    case Tile::StraightTromino:
        return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    case Tile::LTromino:
        return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    }
    return {};
}

struct TilingCount {
    std::uint64_t all = 0;
    // For each rotation of the box that maps the target onto itself, in the order of
    // puzzle::Rotations: the tilings it leaves unchanged.
    std::vector<std::pair<puzzle::Rotation, std::uint64_t>> fixed;
    std::uint64_t orbits = 0; // by Burnside's lemma
};

namespace detail {

using Offsets = std::array<int, 3>;

// Every orientation of the tile, as offsets from one cube of it that each orientation has
// exactly once (the end of a bar, the corner of an L), so no placement comes twice.
inline std::vector<std::vector<Offsets>> tile_forms(Tile tile) {
    std::vector<std::vector<Offsets>> out;
    const auto unit = [](int axis, int length) {
        Offsets o{0, 0, 0};
        o[static_cast<std::size_t>(axis)] = length;
        return o;
    };
    switch (tile) {
    case Tile::Monomino:
        out.push_back({{0, 0, 0}});
        break;
    case Tile::Domino:
        for (int a = 0; a < 3; ++a) out.push_back({{0, 0, 0}, unit(a, 1)});
        break;
    case Tile::StraightTromino:
        for (int a = 0; a < 3; ++a) out.push_back({{0, 0, 0}, unit(a, 1), unit(a, 2)});
        break;
    case Tile::LTromino:
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                for (const int s : {-1, 1})
                    for (const int t : {-1, 1}) out.push_back({{0, 0, 0}, unit(a, s), unit(b, t)});
        break;
    }
    return out;
}

// The cell each cell goes to under r, or nothing when r does not map the box onto itself
// (when it takes an axis to one of another length). Worked in coordinates doubled about the
// box's centre, where a rotation is just its matrix.
inline std::vector<int> cell_map(const puzzle::Rotation& r, puzzle::BoxSize box) {
    const std::array<int, 3> side{box.x, box.y, box.z};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (r.m[i][j] != 0 && side[i] != side[j]) return {};
    std::vector<int> out;
    for (int cell = 0; cell < box.cells(); ++cell) {
        const puzzle::Cube c = box.cube(cell);
        const std::array<int, 3> centred{2 * c.x - (box.x - 1), 2 * c.y - (box.y - 1),
                                         2 * c.z - (box.z - 1)};
        std::array<int, 3> q{};
        for (std::size_t i = 0; i < 3; ++i) {
            int v = 0;
            for (std::size_t j = 0; j < 3; ++j) v += r.m[i][j] * centred[j];
            q[i] = (v + side[i] - 1) / 2;
        }
        out.push_back(box.cell({q[0], q[1], q[2]}));
    }
    return out;
}

inline void add(std::uint64_t& to, std::uint64_t value) {
    if (__builtin_add_overflow(to, value, &to))
        throw std::overflow_error("a tiling count beyond 64 bits");
}

// The tilings that the map g leaves unchanged. Such a tiling is a union of orbits of tiles
// under g, the tiles of each orbit disjoint; and its covered cells are a union of orbits of
// cells. So the state is which cell orbits are covered, each orbit named by its lowest cell in
// an order with the box's longest side slowest: a window of the orbits from the lowest one
// still empty, whose tile is tried in every placement with its whole orbit. For the identity
// the orbits are the cells and this is the usual cell-by-cell transfer matrix.
inline std::uint64_t fixed_tilings(puzzle::BoxSize box, const std::vector<bool>& target,
                                   const std::vector<TileCopies>& tiles,
                                   const std::vector<int>& g) {
    const auto n = static_cast<std::size_t>(box.cells());
    // Sides from shortest to longest; a cell's place in the order counts the longest slowest.
    std::array<int, 3> axes{0, 1, 2};
    const std::array<int, 3> side{box.x, box.y, box.z};
    std::stable_sort(axes.begin(), axes.end(), [&](int a, int b) {
        return side[static_cast<std::size_t>(a)] < side[static_cast<std::size_t>(b)];
    });
    std::vector<int> order_of(n);
    for (std::size_t cell = 0; cell < n; ++cell) {
        const puzzle::Cube c = box.cube(static_cast<int>(cell));
        const std::array<int, 3> v{c.x, c.y, c.z};
        int place = 0;
        for (int k = 2; k >= 0; --k) {
            const auto a = static_cast<std::size_t>(axes[static_cast<std::size_t>(k)]);
            place = place * side[a] + v[a];
        }
        order_of[cell] = place;
    }
    // The orbit of each cell, named by its lowest member in that order, and ranked.
    std::vector<int> lowest(n);
    for (std::size_t cell = 0; cell < n; ++cell) {
        int low = order_of[cell];
        for (auto c = static_cast<std::size_t>(g[cell]); c != cell;
             c = static_cast<std::size_t>(g[c]))
            low = std::min(low, order_of[c]);
        lowest[cell] = low;
    }
    std::vector<int> names = lowest;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::size_t> rank(n);
    std::vector<bool> rank_in_target(names.size());
    std::vector<std::size_t> rank_cell(names.size()); // the lowest cell of the orbit
    for (std::size_t cell = 0; cell < n; ++cell) {
        rank[cell] = static_cast<std::size_t>(
            std::lower_bound(names.begin(), names.end(), lowest[cell]) - names.begin());
        if (lowest[cell] == order_of[cell]) {
            rank_cell[rank[cell]] = cell;
            rank_in_target[rank[cell]] = target[cell];
        }
    }

    // The moves at each rank: an orbit of tiles, one of them on the rank's own cell, as the
    // orbits it covers (bits from that rank up) and the copies it takes.
    struct Move {
        std::uint64_t covers;
        std::size_t tile;
        int copies;
    };
    std::vector<std::vector<Move>> moves(names.size());
    for (std::size_t t = 0; t < tiles.size(); ++t)
        for (const std::vector<Offsets>& form : tile_forms(tiles[t].tile))
            for (std::size_t anchor = 0; anchor < n; ++anchor) {
                const puzzle::Cube a = box.cube(static_cast<int>(anchor));
                std::vector<int> piece;
                for (const Offsets& o : form) {
                    const puzzle::Cube c{a.x + o[0], a.y + o[1], a.z + o[2]};
                    if (!box.holds(c) || !target[static_cast<std::size_t>(box.cell(c))]) break;
                    piece.push_back(box.cell(c));
                }
                if (piece.size() != form.size()) continue;
                std::sort(piece.begin(), piece.end());
                std::vector<std::vector<int>> orbit{piece};
                for (;;) {
                    std::vector<int> image;
                    for (const int c : orbit.back())
                        image.push_back(g[static_cast<std::size_t>(c)]);
                    std::sort(image.begin(), image.end());
                    if (image == piece) break;
                    orbit.push_back(std::move(image));
                }
                std::vector<int> cells;
                for (const std::vector<int>& p : orbit)
                    cells.insert(cells.end(), p.begin(), p.end());
                std::sort(cells.begin(), cells.end());
                if (std::adjacent_find(cells.begin(), cells.end()) != cells.end()) continue;
                for (const int home : piece) {
                    const std::size_t r = rank[static_cast<std::size_t>(home)];
                    if (rank_cell[r] != static_cast<std::size_t>(home)) continue;
                    std::uint64_t covers = 0;
                    bool fits = true;
                    for (const int c : cells) {
                        const std::size_t other = rank[static_cast<std::size_t>(c)];
                        if (other < r)
                            fits = false; // lies on orbits that are full by then
                        else if (other - r >= 64)
                            throw std::logic_error("a tile orbit wider than the window");
                        else
                            covers |= std::uint64_t{1} << (other - r);
                    }
                    if (fits) moves[r].push_back({covers, t, static_cast<int>(orbit.size())});
                }
            }

    // A state: the orbits covered from the current rank up, and the copies used of each tile
    // (mixed radix, copies + 1 a digit).
    using State = std::pair<std::uint64_t, std::uint64_t>;
    std::vector<std::uint64_t> digit(tiles.size(), 1);
    for (std::size_t t = 1; t < tiles.size(); ++t)
        digit[t] = digit[t - 1] * static_cast<std::uint64_t>(tiles[t - 1].copies + 1);
    const auto used = [&](std::uint64_t code, std::size_t t) {
        return static_cast<int>(code / digit[t] % static_cast<std::uint64_t>(tiles[t].copies + 1));
    };
    std::map<State, std::uint64_t> now{{{0, 0}, 1}};
    for (std::size_t r = 0; r < names.size(); ++r) {
        std::map<State, std::uint64_t> next;
        for (const auto& [state, ways] : now) {
            const auto [covered, code] = state;
            if ((covered & 1U) != 0 || !rank_in_target[r]) {
                add(next[{covered >> 1, code}], ways);
                continue;
            }
            for (const Move& m : moves[r]) {
                if ((m.covers & covered) != 0) continue;
                if (used(code, m.tile) + m.copies > tiles[m.tile].copies) continue;
                add(next[{(covered | m.covers) >> 1,
                          code + static_cast<std::uint64_t>(m.copies) * digit[m.tile]}],
                    ways);
            }
        }
        now = std::move(next);
    }
    std::uint64_t full = 0;
    for (std::size_t t = 0; t < tiles.size(); ++t)
        full += static_cast<std::uint64_t>(tiles[t].copies) * digit[t];
    const auto it = now.find({0, full});
    return it == now.end() ? 0 : it->second;
}

} // namespace detail

// The tilings of the target (target[cell], cells numbered as in puzzle::BoxSize; empty for
// the whole box) that use exactly the copies given of each tile.
inline TilingCount count_tilings(puzzle::BoxSize box, std::vector<bool> target,
                                 const std::vector<TileCopies>& tiles) {
    if (target.empty()) target.assign(static_cast<std::size_t>(box.cells()), true);
    TilingCount out;
    for (const puzzle::Rotation& r : puzzle::Rotations) {
        const std::vector<int> g = detail::cell_map(r, box);
        if (g.empty()) continue;
        bool keeps_target = true;
        for (std::size_t c = 0; c < g.size(); ++c)
            keeps_target = keeps_target && target[c] == target[static_cast<std::size_t>(g[c])];
        if (keeps_target) out.fixed.emplace_back(r, detail::fixed_tilings(box, target, tiles, g));
    }
    out.all = out.fixed.front().second;
    // The mean of the fixed counts, taken as the sum of quotients and of remainders by the
    // group's order, so that it never overflows where the count in all does not.
    const std::uint64_t order = out.fixed.size();
    std::uint64_t remainders = 0;
    for (const auto& [rotation, f] : out.fixed) {
        detail::add(out.orbits, f / order);
        remainders += f % order;
    }
    if (remainders % order != 0) throw std::logic_error("Burnside's sum does not divide");
    detail::add(out.orbits, remainders / order);
    return out;
}

} // namespace cubepack::transfer
