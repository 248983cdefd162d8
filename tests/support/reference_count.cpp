// The plain counter: first empty cell first, each packing tested against every symmetry.
#include "support/reference_count.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>

#include "puzzle/puzzle_geometry.h"

namespace cubepack::puzzle {

namespace {

// One placement of a type, with what the packings it is part of need: its cells one by one,
// for moving it, and its code in the packing moved by each symmetry.
struct Place {
    std::size_t type = 0;
    std::vector<int> cubes;
    std::vector<std::uint32_t> codes; // by element of the group, the identity first
};

// The order the search fills the target's cells in: along the box's shortest side first, then
// the next, so that a long box is filled across rather than along whichever way its file
// draws it (the pentominoes in "box 10 6 1" take far longer in the cells' own order).
// The search's sets number the target's cells in this order and only those, so they take as
// few words as the target needs.
struct SearchOrder {
    std::vector<int> rank; // by cell of the box; -1 outside the target
    int cells = 0;         // of the target

    explicit SearchOrder(const Puzzle& puzzle)
        : rank(static_cast<std::size_t>(puzzle.box.cells()), -1) {
        const BoxSize b = puzzle.box;
        std::array<int, 3> axes{0, 1, 2};
        const std::array<int, 3> size{b.x, b.y, b.z};
        std::stable_sort(axes.begin(), axes.end(), [&](int u, int v) {
            return size[static_cast<std::size_t>(u)] < size[static_cast<std::size_t>(v)];
        });
        std::array<int, 3> at{};
        int& fast = at[static_cast<std::size_t>(axes[0])];
        int& middle = at[static_cast<std::size_t>(axes[1])];
        int& slow = at[static_cast<std::size_t>(axes[2])];
        for (slow = 0; slow < size[static_cast<std::size_t>(axes[2])]; ++slow)
            for (middle = 0; middle < size[static_cast<std::size_t>(axes[1])]; ++middle)
                for (fast = 0; fast < size[static_cast<std::size_t>(axes[0])]; ++fast) {
                    const int c = b.cell({at[0], at[1], at[2]});
                    if (puzzle.target.test(c)) rank[static_cast<std::size_t>(c)] = cells++;
                }
    }
};

// The maps a piece may be placed by, picked out of all 48 one by one: rotations keep the
// handedness, one-sided pieces also keep the box's thin axis pointing where it points.
std::vector<Rotation> allowed_maps(const Puzzle& puzzle) {
    std::vector<Rotation> out;
    for (const Rotation& r : OrthogonalMaps) {
        if (is_reflection(r) && !puzzle.rules.mirror_pieces) continue;
        if (puzzle.rules.one_sided) {
            Cube up{0, 0, 0};
            if (puzzle.box.z == 1)
                up.z = 1;
            else if (puzzle.box.y == 1)
                up.y = 1;
            else
                up.x = 1;
            if (is_reflection(r) || turn(r, up) != up) continue;
        }
        out.push_back(r);
    }
    return out;
}

// Every placement of a piece, each orientation at each place, without repeats.
std::vector<CellMask> all_placements(const Puzzle& puzzle, const PieceType& piece,
                                     std::span<const Rotation> maps) {
    std::vector<CellMask> out;
    const BoxSize b = puzzle.box;
    for (const Rotation& r : maps) {
        std::vector<Cube> turned_cubes;
        Cube low = turn(r, piece.cubes.front());
        for (const Cube& c : piece.cubes) {
            const Cube t = turn(r, c);
            turned_cubes.push_back(t);
            low = {std::min(low.x, t.x), std::min(low.y, t.y), std::min(low.z, t.z)};
        }
        for (int dz = -low.z; dz < b.z - low.z; ++dz)
            for (int dy = -low.y; dy < b.y - low.y; ++dy)
                for (int dx = -low.x; dx < b.x - low.x; ++dx) {
                    CellMask m;
                    bool inside = true;
                    for (const Cube& c : turned_cubes) {
                        const Cube at{c.x + dx, c.y + dy, c.z + dz};
                        if (!b.holds(at) || !puzzle.target.test(b.cell(at))) {
                            inside = false;
                            break;
                        }
                        m.set(b.cell(at));
                    }
                    if (inside) out.push_back(m);
                }
    }
    // Orientations that are one shape give the same placements: each is kept where it first
    // appears, so the search tries them in the order of the maps.
    std::vector<CellMask> kept;
    std::set<CellMask> seen;
    for (const CellMask m : out)
        if (seen.insert(m).second) kept.push_back(m);
    return kept;
}

// Set is the search's cell set, wide enough for the target's cells.
template <typename Set>
class Counter {
public:
    Counter(const Puzzle& puzzle, const SearchOrder& order)
        : types_(puzzle.pieces.size()), cells_(static_cast<std::size_t>(puzzle.box.cells())) {
        const std::vector<Rotation> maps = allowed_maps(puzzle);
        std::vector<std::vector<CellMask>> lists;
        std::vector<std::pair<std::size_t, Entry>> by_slot; // slot: first cell, then type
        for (std::size_t t = 0; t < types_; ++t) {
            left_.push_back(puzzle.pieces[t].copies);
            pieces_ += static_cast<std::size_t>(puzzle.pieces[t].copies);
            lists.push_back(all_placements(puzzle, puzzle.pieces[t], maps));
            for (const CellMask m : lists.back()) {
                Entry e{{}, places_.size()};
                places_.push_back({t, {}, {}});
                m.for_each([&](int c) {
                    places_.back().cubes.push_back(c);
                    e.cells.set(order.rank[static_cast<std::size_t>(c)]);
                });
                by_slot.emplace_back(static_cast<std::size_t>(e.cells.lowest()) * types_ + t, e);
            }
        }
        // Each cell's lists lie side by side, so that a step of the search reads one stretch.
        std::stable_sort(by_slot.begin(), by_slot.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        slots_.assign(static_cast<std::size_t>(order.cells) * types_ + 1, 0);
        for (const auto& [slot, e] : by_slot) {
            entries_.push_back(e);
            ++slots_[slot + 1];
        }
        for (std::size_t k = 1; k < slots_.size(); ++k) slots_[k] += slots_[k - 1];
        for (std::vector<CellMask>& list : lists) std::sort(list.begin(), list.end());
        find_group(puzzle, lists);
        for (Place& p : places_)
            for (const BoxRotation& g : group_) p.codes.push_back(code_of(g, p));
        inverse_.resize(group_.size());
        for (std::size_t g = 0; g < group_.size(); ++g) {
            inverse_[g].resize(cells_);
            for (std::size_t c = 0; c < cells_; ++c)
                inverse_[g][group_[g].image[c]] = static_cast<int>(c);
        }
        for (std::size_t c = 0; c < cells_; ++c)
            if (puzzle.target.test(static_cast<int>(c)))
                target_cells_.push_back(static_cast<int>(c));
        owner_.assign(cells_, nullptr);
        placed_.assign(pieces_, nullptr);
        result_.fixed.assign(group_.size(), 0);
        search(~Set::first(order.cells), 0);
        result_.all = result_.fixed[0];
        result_.orbits = classes_;
        result_.reflections = std::any_of(group_.begin(), group_.end(), [](const BoxRotation& g) {
            return is_reflection(g.rotation);
        });
    }

    [[nodiscard]] ReferenceCount result() const { return result_; }

private:
    // A placement as the search takes it: its cells in the search's order.
    struct Entry {
        Set cells;
        std::size_t place = 0;
    };

    // The group, by placements: a map of the box that keeps the target counts when it takes
    // each type's placements (lists, each sorted) onto the placements of a type of as many
    // copies.
    void find_group(const Puzzle& puzzle, const std::vector<std::vector<CellMask>>& lists) {
        const std::size_t cells = static_cast<std::size_t>(puzzle.box.cells());
        for (const Rotation& r : OrthogonalMaps) {
            if (is_reflection(r) && !puzzle.rules.mirror_packings) continue;
            if (turned_box(r, puzzle.box) != puzzle.box) continue;
            BoxRotation g{r, {}};
            for (std::size_t c = 0; c < cells; ++c)
                g.image[c] =
                    static_cast<std::uint16_t>(turned_cell(r, puzzle.box, static_cast<int>(c)));
            if (rotate(g, puzzle.target) != puzzle.target) continue;
            bool maps_all = true;
            for (std::size_t t = 0; t < lists.size() && maps_all; ++t) {
                std::vector<CellMask> image;
                for (const CellMask m : lists[t]) image.push_back(rotate(g, m));
                std::sort(image.begin(), image.end());
                std::size_t u = 0;
                while (u < lists.size() &&
                       (lists[u] != image || puzzle.pieces[u].copies != puzzle.pieces[t].copies))
                    ++u;
                maps_all = u < lists.size();
                if (maps_all) g.type_image[t] = static_cast<std::uint8_t>(u);
            }
            if (!maps_all) continue;
            const bool repeat =
                std::any_of(group_.begin(), group_.end(), [&](const BoxRotation& h) {
                    return h.type_image == g.type_image &&
                           std::equal(h.image.begin(),
                                      h.image.begin() + static_cast<std::ptrdiff_t>(cells),
                                      g.image.begin());
                });
            // Rotations are all kept, as the engine keeps them; a mirror map that moves
            // everything as one of them does (the plane's own mirror) adds nothing.
            if (!repeat || !is_reflection(r)) group_.push_back(g);
        }
    }

    // board holds the cells already covered and every position past the target's cells;
    // depth pieces are down.
    void search(const Set& board, std::size_t depth) {
        if ((~board).empty()) {
            record(depth);
            return;
        }
        const std::size_t slot = static_cast<std::size_t>((~board).lowest()) * types_;
        for (std::size_t t = 0; t < types_; ++t) {
            if (left_[t] == 0) continue;
            --left_[t];
            for (std::size_t k = slots_[slot + t]; k < slots_[slot + t + 1]; ++k) {
                const Entry& e = entries_[k];
                if (!(e.cells & board).empty()) continue;
                placed_[depth] = &places_[e.place];
                search(board | e.cells, depth + 1);
            }
            ++left_[t];
        }
    }

    // A packing is written cell by cell: each cell's type and the lowest cell of its piece, so
    // that it has one form however its copies are numbered. A piece moved by g writes its
    // type's image and the lowest of its cells' images.
    static std::uint32_t code_of(const BoxRotation& g, const Place& p) {
        std::uint32_t low = UINT32_MAX;
        for (const int c : p.cubes)
            low = std::min<std::uint32_t>(low, g.image[static_cast<std::size_t>(c)]);
        return static_cast<std::uint32_t>(g.type_image[p.type]) << 16 | low;
    }

    // g leaves the packing unchanged when its image is the packing. A class is counted at its
    // least member, the packing that no image comes before: each image of a packing is a
    // packing too, found once. Cells outside the target are empty in every image, so the
    // forms are compared on the target's cells, lowest first; the image's cell c is the
    // moved piece that covers c's preimage.
    void record(std::size_t depth) {
        for (std::size_t i = 0; i < depth; ++i)
            for (const int c : placed_[i]->cubes) owner_[static_cast<std::size_t>(c)] = placed_[i];
        ++result_.fixed[0];
        bool least = true;
        for (std::size_t g = 1; g < group_.size(); ++g) {
            const std::vector<int>& from = inverse_[g];
            int order = 0; // of the image against the packing, at the first cell they differ
            for (const int c : target_cells_) {
                const std::uint32_t self = owner_[static_cast<std::size_t>(c)]->codes[0];
                const std::uint32_t image =
                    owner_[static_cast<std::size_t>(from[static_cast<std::size_t>(c)])]->codes[g];
                if (image != self) {
                    order = image < self ? -1 : 1;
                    break;
                }
            }
            if (order == 0) ++result_.fixed[g];
            if (order < 0) least = false;
        }
        if (least) ++classes_;
    }

    std::vector<BoxRotation> group_;
    std::vector<std::vector<int>> inverse_; // by element: the cell each cell comes from
    std::size_t types_ = 0;
    std::size_t pieces_ = 0; // the copies of every type
    std::vector<Place> places_;
    std::vector<Entry> entries_;     // by first cell, then by type
    std::vector<std::size_t> slots_; // where each cell's list of each type begins, and the end
    std::vector<int> left_;
    std::vector<const Place*> placed_; // the pieces down, in the order they went
    std::size_t cells_ = 0;
    std::vector<int> target_cells_;
    std::vector<const Place*> owner_; // by cell, the piece of the packing being recorded
    std::uint64_t classes_ = 0;
    ReferenceCount result_;
};

} // namespace

ReferenceCount reference_count(const Puzzle& puzzle) {
    const SearchOrder order(puzzle);
    if (order.cells <= WordBits) return Counter<WideSet<1>>(puzzle, order).result();
    if (order.cells <= 2 * WordBits) return Counter<WideSet<2>>(puzzle, order).result();
    if (order.cells <= 4 * WordBits) return Counter<WideSet<4>>(puzzle, order).result();
    return Counter<WideSet<8>>(puzzle, order).result();
}

ReferenceCount reference_count(BoxSize box, std::span<const Cube> target,
                               std::span<const ReferencePiece> pieces) {
    Puzzle puzzle;
    puzzle.box = box;
    puzzle.target = CellMask{};
    for (const Cube& c : target) puzzle.target.set(box.cell(c));
    for (const ReferencePiece& r : pieces) {
        PieceType type;
        type.name = static_cast<char>('!' + puzzle.pieces.size()); // unused by the count
        type.copies = r.copies;
        Cube low = r.cubes.front();
        for (const Cube& c : r.cubes)
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        for (const Cube& c : r.cubes) type.cubes.push_back({c.x - low.x, c.y - low.y, c.z - low.z});
        std::sort(type.cubes.begin(), type.cubes.end());
        puzzle.pieces.push_back(std::move(type));
    }
    return reference_count(puzzle);
}

} // namespace cubepack::puzzle
