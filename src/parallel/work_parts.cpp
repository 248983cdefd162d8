// Splitting the work items, ordering the parts, counting one part.
#include "parallel/work_parts.h"

#include <algorithm>
#include <numeric>

#include "board/fatal_error.h"

namespace cubepack {
namespace {

// part holds the item, direction and steps so far; node, board and start are where it is,
// the board in the node's width.
// A part keeps its graph node; a counted part keeps its job's start, which its steps say
// what to take from.
template <Direction D, typename Scan, typename Node>
void split_board(WorkPart part, Node node, BoardOf<Node> board, int depth,
                 std::vector<WorkPart>& out) {
    using Board = BoardOf<Node>;
    if (depth > 0 && !no_piece_left(node)) {
        const int k = find_target<D, Scan>(board, part.start);
        if (!SearchSide<D, Scan, Board>::in_half_stage(k)) {
            for_each_fit<D>(node, board, k,
                            [&](const BasicPieceTable<Board>& t, Node child, Board b,
                                const BasicPlacement<Board>& p) {
                                WorkPart next = part;
                                next.start = p.hint;
                                next.steps[static_cast<std::size_t>(next.step_count++)] = {
                                    unshifted_cells(D, BoardTraits<Board>::mask(p.mask),
                                                    part.shift),
                                    piece_of(t)};
                                split_board<D, Scan, Node>(next, child, b, depth - 1, out);
                            });
            return;
        }
    }
    if constexpr (std::is_same_v<Node, BasicPieceSetNode<Board>>) part.node = node;
    part.board = BoardTraits<Board>::mask(board);
    out.push_back(part);
}

template <typename Scan>
void split_seed(const WorkPart& seed, int depth, std::vector<WorkPart>& out) {
    with_search_node(seed, [&](auto node) {
        using Node = decltype(node);
        const BoardOf<Node> board = BoardTraits<BoardOf<Node>>::from_mask(seed.board);
        if (seed.direction == Direction::Descending)
            split_board<Direction::Descending, Scan, Node>(seed, node, board, depth, out);
        else
            split_board<Direction::Ascending, Scan, Node>(seed, node, board, depth, out);
    });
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

template <Direction D, typename Scan, typename Node>
std::uint64_t count_next_steps(Node node, const BoardOf<Node>& board, int start) {
    using Board = BoardOf<Node>;
    if (no_piece_left(node)) return 0;
    const int k = find_target<D, Scan>(board, start);
    if (SearchSide<D, Scan, Board>::in_half_stage(k)) return 0;
    std::uint64_t steps = 0;
    for_each_fit<D>(node, board, k,
                    [&steps](const BasicPieceTable<Board>&, Node, Board,
                             const BasicPlacement<Board>&) { ++steps; });
    return steps;
}

template <typename Scan>
std::uint64_t count_next_steps_of(const WorkPart& part) {
    std::uint64_t steps = 0;
    with_search_node(part, [&](auto node) {
        using Node = decltype(node);
        const BoardOf<Node> board = BoardTraits<BoardOf<Node>>::from_mask(part.board);
        steps = part.direction == Direction::Descending
                    ? count_next_steps<Direction::Descending, Scan, Node>(node, board, part.start)
                    : count_next_steps<Direction::Ascending, Scan, Node>(node, board, part.start);
    });
    return steps;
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
