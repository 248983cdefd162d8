// Splitting the work items, ordering the parts, counting one part.
#include "parallel/work_parts.h"

#include <algorithm>
#include <numeric>

#include "driver/work_list.h"

namespace cubepack {
namespace {

template <Direction D>
void split_board(PieceSetNode node, CellSet board, int start, int depth, std::uint32_t item,
                 std::vector<WorkPart>& out) {
    if (depth > 0 && node != nullptr) {
        const int k = find_target<D>(board, start);
        if (!SearchSide<D>::in_half_stage(k)) {
            for_each_fit<D>(node, board, k,
                            [&](const PieceSetEntry& e, CellSet b, const Placement& p) {
                                split_board<D>(e.child, b, p.hint, depth - 1, item, out);
                            });
            return;
        }
    }
    out.push_back({node, board, start, D, item});
}

} // namespace

std::vector<WorkPart> split_work(const CellSet* list, PieceSetNode start, int depth) {
    std::vector<WorkPart> parts;
    for (std::uint32_t i = 0; !list[i].empty(); ++i) {
        const CellSet item = list[i];
        if (direction_of(item) == Direction::Descending)
            split_board<Direction::Descending>(start, item, TopCell, depth, i, parts);
        else
            split_board<Direction::Ascending>(start, to_shifted(item), BottomShiftedIndex, depth, i,
                                              parts);
    }
    return parts;
}

namespace {

template <Direction D>
std::uint64_t count_next_steps(const WorkPart& part) {
    if (part.node == nullptr) return 0;
    const int k = find_target<D>(part.board, part.start);
    if (SearchSide<D>::in_half_stage(k)) return 0;
    std::uint64_t steps = 0;
    for_each_fit<D>(part.node, part.board, k,
                    [&steps](const PieceSetEntry&, CellSet, const Placement&) { ++steps; });
    return steps;
}

} // namespace

// Measured over the built-in job's 58203 parts, the number of placements the next step can
// make ranks the parts well enough that handing them out in that order ends within 0.2 % of
// the ideal on 15 workers (list order: 0.8 %, 128 workers: 2 % against 14 %), and it costs
// one step per part, some 16 ms in all. Looking two steps ahead ranks better but costs ten
// times as much, more than it saves.
std::uint64_t estimate_effort(const WorkPart& part) {
    return part.direction == Direction::Descending ? count_next_steps<Direction::Descending>(part)
                                                   : count_next_steps<Direction::Ascending>(part);
}

std::vector<std::uint32_t> hand_out_order(std::span<const WorkPart> parts) {
    std::vector<std::uint64_t> effort(parts.size());
    std::transform(parts.begin(), parts.end(), effort.begin(), estimate_effort);
    std::vector<std::uint32_t> order(parts.size());
    std::iota(order.begin(), order.end(), 0U);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return effort[a] > effort[b]; });
    return order;
}

std::uint64_t count_part(const WorkPart& part) {
    const std::uint64_t before = Tally.packings;
    search_part<CountInTally>(part);
    return Tally.packings - before;
}

} // namespace cubepack
