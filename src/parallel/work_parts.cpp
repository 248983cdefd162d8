// Splitting the work items, ordering the parts, counting one part.
#include "parallel/work_parts.h"

#include <algorithm>
#include <numeric>

#include "board/fatal_error.h"

namespace cubepack {
namespace {

// part holds the item, direction and steps so far; node, board and start are where it is,
// the board in the node's width.
template <Direction D, typename Scan, typename Board>
void split_board(WorkPart part, BasicPieceSetNode<Board> node, Board board, int depth,
                 std::vector<WorkPart>& out) {
    if (depth > 0 && node != nullptr) {
        const int k = find_target<D, Scan>(board, part.start);
        if (!SearchSide<D, Scan, Board>::in_half_stage(k)) {
            for_each_fit<D>(node, board, k,
                            [&](const BasicPieceSetEntry<Board>& e, Board b,
                                const BasicPlacement<Board>& p) {
                                WorkPart next = part;
                                next.start = p.hint;
                                next.steps[static_cast<std::size_t>(next.step_count++)] = {
                                    unshifted_cells(D, BoardTraits<Board>::mask(p.mask),
                                                    part.shift),
                                    piece_of(*e.table)};
                                split_board<D, Scan, Board>(next, e.child, b, depth - 1, out);
                            });
            return;
        }
    }
    part.node = node;
    part.board = BoardTraits<Board>::mask(board);
    out.push_back(part);
}

template <typename Scan>
void split_seed(const WorkPart& seed, int depth, std::vector<WorkPart>& out) {
    std::visit(
        [&](auto node) {
            using Board = typename BoardOfNode<decltype(node)>::type;
            const Board board = BoardTraits<Board>::from_mask(seed.board);
            if (seed.direction == Direction::Descending)
                split_board<Direction::Descending, Scan, Board>(seed, node, board, depth, out);
            else
                split_board<Direction::Ascending, Scan, Board>(seed, node, board, depth, out);
        },
        seed.node);
}

} // namespace

std::vector<WorkPart> split_seeds(std::span<const WorkPart> seeds, int depth) {
    check_capacity(static_cast<std::size_t>(depth), MaxSplitDepth + 1, "the split depth");
    std::vector<WorkPart> parts;
    for (const WorkPart& seed : seeds) {
        if (seed.scan == ScanBound::FourCells)
            split_seed<BuiltInScan>(seed, depth, parts);
        else
            split_seed<AnyPieceScan>(seed, depth, parts);
    }
    return parts;
}

namespace {

template <Direction D, typename Scan, typename Board>
std::uint64_t count_next_steps(BasicPieceSetNode<Board> node, const Board& board, int start) {
    if (node == nullptr) return 0;
    const int k = find_target<D, Scan>(board, start);
    if (SearchSide<D, Scan, Board>::in_half_stage(k)) return 0;
    std::uint64_t steps = 0;
    for_each_fit<D>(node, board, k,
                    [&steps](const BasicPieceSetEntry<Board>&, Board, const BasicPlacement<Board>&) {
                        ++steps;
                    });
    return steps;
}

template <typename Scan>
std::uint64_t count_next_steps_of(const WorkPart& part) {
    return std::visit(
        [&part](auto node) {
            using Board = typename BoardOfNode<decltype(node)>::type;
            const Board board = BoardTraits<Board>::from_mask(part.board);
            return part.direction == Direction::Descending
                       ? count_next_steps<Direction::Descending, Scan>(node, board, part.start)
                       : count_next_steps<Direction::Ascending, Scan>(node, board, part.start);
        },
        part.node);
}

} // namespace

// Measured over the built-in job's 58203 parts, the number of placements the next step can
// make ranks the parts well enough that handing them out in that order ends within 0.2 % of
// the ideal on 15 workers (list order: 0.8 %, 128 workers: 2 % against 14 %), and it costs
// one step per part, some 16 ms in all. Looking two steps ahead ranks better but costs ten
// times as much, more than it saves.
std::uint64_t estimate_effort(const WorkPart& part) {
    return part.scan == ScanBound::FourCells ? count_next_steps_of<BuiltInScan>(part)
                                             : count_next_steps_of<AnyPieceScan>(part);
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
