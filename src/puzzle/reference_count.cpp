// The plain counter: lowest empty cell first, each packing tested against every rotation.
#include "puzzle/reference_count.h"

#include <array>
#include <bit>
#include <cstddef>

#include "puzzle/puzzle_geometry.h"

namespace cubepack::puzzle {

namespace {

struct Placed {
    CellMask cells;
    std::size_t type = 0;
};

class Counter {
public:
    explicit Counter(const Puzzle& puzzle)
        : group_(rotation_group(puzzle)), by_lowest_(puzzle.pieces.size()) {
        for (std::size_t t = 0; t < puzzle.pieces.size(); ++t) {
            left_.push_back(puzzle.pieces[t].copies);
            for (const CellMask m : placements(puzzle.box, puzzle.target, puzzle.pieces[t].cubes))
                by_lowest_[t][static_cast<std::size_t>(m.lowest())].push_back(m);
        }
        result_.fixed.assign(group_.size(), 0);
        search(~puzzle.target);
        std::uint64_t sum = 0;
        for (const std::uint64_t f : result_.fixed) sum += f;
        result_.all = result_.fixed[0];
        result_.orbits = sum / group_.size();
    }

    [[nodiscard]] ReferenceCount result() const { return result_; }

private:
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
                placed_.push_back({m, t});
                search(board | m);
                placed_.pop_back();
            }
            ++left_[t];
        }
    }

    // g leaves the packing unchanged when it takes every piece onto a piece of the same type.
    void record() {
        for (std::size_t i = 0; i < placed_.size(); ++i)
            placed_[i].cells.for_each([&](int c) { owner_[static_cast<std::size_t>(c)] = i; });
        for (std::size_t g = 0; g < group_.size(); ++g) {
            bool unchanged = true;
            for (const Placed& p : placed_) {
                const CellMask image = rotate(group_[g], p.cells);
                const Placed& there =
                    placed_[owner_[static_cast<std::size_t>(image.lowest())]];
                if (there.cells != image || there.type != p.type) {
                    unchanged = false;
                    break;
                }
            }
            if (unchanged) ++result_.fixed[g];
        }
    }

    std::vector<BoxRotation> group_;
    std::vector<std::array<std::vector<CellMask>, MaxCells>> by_lowest_;
    std::vector<int> left_;
    std::vector<Placed> placed_;
    std::array<std::size_t, MaxCells> owner_{};
    ReferenceCount result_;
};

} // namespace

ReferenceCount reference_count(const Puzzle& puzzle) {
    return Counter(puzzle).result();
}

} // namespace cubepack::puzzle
