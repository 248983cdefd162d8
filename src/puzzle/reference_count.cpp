// The plain counter: lowest empty cell first, each packing tested against every rotation. It
// turns and places the pieces itself and keeps cells as numbers, so that it shares nothing
// with the engine's tables but the list of the 24 rotations, and has no size limit of its own.
#include "puzzle/reference_count.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <set>

#include "puzzle/puzzle_geometry.h"

namespace cubepack::puzzle {

namespace {

using CellNumbers = std::vector<int>; // cell numbers of the box, sorted

// The piece's forms under the 24 rotations, each moved to the smallest coordinates 0, one of
// each.
std::set<std::vector<Cube>> forms(std::span<const Cube> cubes) {
    std::set<std::vector<Cube>> out;
    for (const Rotation& r : Rotations) {
        std::vector<Cube> t;
        for (const Cube& c : cubes) t.push_back(turn(r, c));
        Cube low = t.front();
        for (const Cube& c : t)
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
        for (Cube& c : t) c = {c.x - low.x, c.y - low.y, c.z - low.z};
        std::sort(t.begin(), t.end());
        out.insert(std::move(t));
    }
    return out;
}

// A rotation of space that maps the box onto itself, as the cell each cell goes to.
using CellMap = std::vector<int>;

// The rotations of Rotations, in that order, that map the box onto itself and the target
// onto the target: a rotation turns the box about the origin, and the turned box moved back
// to the origin is the box again when its sides come out in the same order.
std::vector<CellMap> symmetries(BoxSize box, const std::vector<bool>& in_target) {
    std::vector<CellMap> out;
    for (const Rotation& r : Rotations) {
        const Cube far = turn(r, {box.x - 1, box.y - 1, box.z - 1});
        const Cube low{std::min(far.x, 0), std::min(far.y, 0), std::min(far.z, 0)};
        if (std::abs(far.x) + 1 != box.x || std::abs(far.y) + 1 != box.y ||
            std::abs(far.z) + 1 != box.z)
            continue;
        CellMap map(static_cast<std::size_t>(box.cells()));
        bool keeps_target = true;
        for (int cell = 0; cell < box.cells(); ++cell) {
            const Cube t = turn(r, box.cube(cell));
            const int image = box.cell({t.x - low.x, t.y - low.y, t.z - low.z});
            map[static_cast<std::size_t>(cell)] = image;
            keeps_target = keeps_target && in_target[static_cast<std::size_t>(cell)] ==
                                               in_target[static_cast<std::size_t>(image)];
        }
        if (keeps_target) out.push_back(std::move(map));
    }
    return out;
}

struct Placed {
    std::span<const int> cells;
    std::size_t type = 0;
};

class Counter {
public:
    Counter(BoxSize box, std::span<const Cube> target, std::span<const ReferencePiece> pieces)
        : filled_(static_cast<std::size_t>(box.cells()), 1),
          owner_(static_cast<std::size_t>(box.cells()), 0) {
        std::vector<bool> in_target(filled_.size(), false);
        for (const Cube& c : target) {
            in_target[static_cast<std::size_t>(box.cell(c))] = true;
            filled_[static_cast<std::size_t>(box.cell(c))] = 0;
        }
        group_ = symmetries(box, in_target);
        for (const ReferencePiece& piece : pieces) {
            left_.push_back(piece.copies);
            sizes_.push_back(piece.cubes.size());
            std::vector<CellNumbers>& at = by_lowest_.emplace_back(filled_.size());
            for (const std::vector<Cube>& form : forms(piece.cubes))
                for (int origin = 0; origin < box.cells(); ++origin) {
                    const Cube o = box.cube(origin);
                    CellNumbers cells;
                    for (const Cube& c : form) {
                        const Cube q{o.x + c.x, o.y + c.y, o.z + c.z};
                        if (!box.holds(q) || !in_target[static_cast<std::size_t>(box.cell(q))])
                            break;
                        cells.push_back(box.cell(q));
                    }
                    if (cells.size() != form.size()) continue;
                    std::sort(cells.begin(), cells.end());
                    CellNumbers& there = at[static_cast<std::size_t>(cells.front())];
                    there.insert(there.end(), cells.begin(), cells.end());
                }
        }
        result_.fixed.assign(group_.size(), 0);
        search(0);
        std::uint64_t sum = 0;
        for (const std::uint64_t f : result_.fixed) sum += f;
        result_.all = result_.fixed[0];
        result_.orbits = sum / group_.size();
    }

    [[nodiscard]] ReferenceCount result() const { return result_; }

private:
    // Every cell below from is filled; filled_ marks the cells covered and those outside the
    // target.
    void search(std::size_t from) {
        while (from < filled_.size() && filled_[from] != 0) ++from;
        if (from == filled_.size()) {
            record();
            return;
        }
        for (std::size_t t = 0; t < by_lowest_.size(); ++t) {
            if (left_[t] == 0) continue;
            --left_[t];
            const CellNumbers& here = by_lowest_[t][from];
            for (std::size_t i = 0; i < here.size(); i += sizes_[t]) {
                const std::span<const int> cells(here.data() + i, sizes_[t]);
                // The first cell is the empty one at from.
                if (std::any_of(cells.begin() + 1, cells.end(),
                                [&](int c) { return filled_[static_cast<std::size_t>(c)] != 0; }))
                    continue;
                for (const int c : cells) filled_[static_cast<std::size_t>(c)] = 1;
                placed_.push_back({cells, t});
                search(from + 1);
                placed_.pop_back();
                for (const int c : cells) filled_[static_cast<std::size_t>(c)] = 0;
            }
            ++left_[t];
        }
    }

    // g leaves the packing unchanged when it takes every piece onto a piece of the same type.
    void record() {
        for (std::size_t i = 0; i < placed_.size(); ++i)
            for (const int c : placed_[i].cells) owner_[static_cast<std::size_t>(c)] = i;
        for (std::size_t g = 0; g < group_.size(); ++g) {
            bool unchanged = true;
            for (const Placed& p : placed_) {
                image_.clear();
                for (const int c : p.cells)
                    image_.push_back(group_[g][static_cast<std::size_t>(c)]);
                std::sort(image_.begin(), image_.end());
                const Placed& there = placed_[owner_[static_cast<std::size_t>(image_.front())]];
                if (!std::ranges::equal(there.cells, image_) || there.type != p.type) {
                    unchanged = false;
                    break;
                }
            }
            if (unchanged) ++result_.fixed[g];
        }
    }

    std::vector<CellMap> group_;
    // by_lowest_[type][cell]: the placements of the type whose lowest cell is that cell, one
    // after the other, sizes_[type] cells each.
    std::vector<std::vector<CellNumbers>> by_lowest_;
    std::vector<std::size_t> sizes_;
    std::vector<int> left_;
    std::vector<char> filled_;
    std::vector<std::size_t> owner_; // the index in placed_ of the piece on each cell
    std::vector<Placed> placed_;
    CellNumbers image_;
    ReferenceCount result_;
};

// The target's cells. The one place that reads the puzzle's CellMask.
std::vector<Cube> target_cells(const Puzzle& puzzle) {
    std::vector<Cube> out;
    for (int cell = 0; cell < puzzle.box.cells(); ++cell)
        if (puzzle.target.test(cell)) out.push_back(puzzle.box.cube(cell));
    return out;
}

} // namespace

ReferenceCount reference_count(BoxSize box, std::span<const Cube> target,
                               std::span<const ReferencePiece> pieces) {
    return Counter(box, target, pieces).result();
}

ReferenceCount reference_count(const Puzzle& puzzle) {
    std::vector<ReferencePiece> pieces;
    for (const PieceType& t : puzzle.pieces) pieces.push_back({t.cubes, t.copies});
    return reference_count(puzzle.box, target_cells(puzzle), pieces);
}

} // namespace cubepack::puzzle
