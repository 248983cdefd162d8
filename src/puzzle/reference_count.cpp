// The plain counter: lowest empty cell first, each packing tested against every symmetry.
#include "puzzle/reference_count.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <set>

#include "puzzle/puzzle_geometry.h"

namespace cubepack::puzzle {

namespace {

struct Placed {
    CellMask cells;
    std::size_t type = 0;
    std::vector<int> cubes; // the cells, for moving the piece cell by cell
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

class Counter {
public:
    explicit Counter(const Puzzle& puzzle)
        : by_lowest_(puzzle.pieces.size()), cells_(static_cast<std::size_t>(puzzle.box.cells())) {
        const std::vector<Rotation> maps = allowed_maps(puzzle);
        std::vector<std::vector<CellMask>> lists;
        for (std::size_t t = 0; t < puzzle.pieces.size(); ++t) {
            left_.push_back(puzzle.pieces[t].copies);
            lists.push_back(all_placements(puzzle, puzzle.pieces[t], maps));
            for (const CellMask m : lists.back())
                by_lowest_[t][static_cast<std::size_t>(m.lowest())].push_back(m);
        }
        for (std::vector<CellMask>& list : lists) std::sort(list.begin(), list.end());
        find_group(puzzle, lists);
        result_.fixed.assign(group_.size(), 0);
        search(~puzzle.target);
        result_.all = result_.fixed[0];
        result_.orbits = classes_.size();
        result_.reflections = std::any_of(group_.begin(), group_.end(), [](const BoxRotation& g) {
            return is_reflection(g.rotation);
        });
    }

    [[nodiscard]] ReferenceCount result() const { return result_; }

private:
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

    // board holds the cells already covered and every cell outside the target.
    void search(CellMask board) {
        if (board == ~CellMask{0}) {
            record();
            return;
        }
        const auto lowest = static_cast<std::size_t>((~board).lowest());
        for (std::size_t t = 0; t < by_lowest_.size(); ++t) {
            if (left_[t] == 0) continue;
            --left_[t];
            for (const CellMask m : by_lowest_[t][lowest]) {
                if (!(m & board).empty()) continue;
                placed_.push_back({m, t, {}});
                m.for_each([&](int c) { placed_.back().cubes.push_back(c); });
                search(board | m);
                placed_.pop_back();
            }
            ++left_[t];
        }
    }

    // The packing moved by g, written cell by cell: each cell's type and the lowest cell of
    // its piece, so that a packing has one form however its copies are numbered.
    void image_of(const BoxRotation& g, std::vector<std::uint32_t>& out) const {
        out.assign(cells_, 0);
        for (const Placed& p : placed_) {
            std::uint32_t low = UINT32_MAX;
            for (const int c : p.cubes)
                low = std::min<std::uint32_t>(low, g.image[static_cast<std::size_t>(c)]);
            const std::uint32_t code = static_cast<std::uint32_t>(g.type_image[p.type]) << 16 | low;
            for (const int c : p.cubes) out[g.image[static_cast<std::size_t>(c)]] = code;
        }
    }

    // g leaves the packing unchanged when its image is the packing; its class is named by
    // the least of its images.
    void record() {
        image_of(group_[0], self_);
        least_ = self_;
        for (std::size_t g = 0; g < group_.size(); ++g) {
            image_of(group_[g], image_);
            if (image_ == self_) ++result_.fixed[g];
            if (image_ < least_) least_ = image_;
        }
        classes_.insert(least_);
    }

    std::vector<BoxRotation> group_;
    std::vector<std::array<std::vector<CellMask>, MaxCells>> by_lowest_;
    std::vector<int> left_;
    std::vector<Placed> placed_;
    std::size_t cells_ = 0;
    std::vector<std::uint32_t> self_, least_, image_;
    std::set<std::vector<std::uint32_t>> classes_;
    ReferenceCount result_;
};

} // namespace

ReferenceCount reference_count(const Puzzle& puzzle) {
    return Counter(puzzle).result();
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
