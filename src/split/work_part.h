// One part of a job: the pieces left and the board below a work item, a subtree of the search.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "search/direction.h"
#include "search/fewest_fits_search.h"
#include "search/first_empty_search.h"

namespace cubepack {

// A piece put down on the way to a part, in unshifted cells, and the step before it on the
// part's path (-1: none). The parts of one job share their steps in one list: a step is
// held once however many parts lie below it.
struct SplitStep {
    BoardMask cells;
    std::int32_t piece = 0;
    std::int32_t before = -1;
};

// The pieces left, on a board of one of the engine's widths (BoardWidths): a node of the
// piece-set graph, or the job's counted start (its part's steps taken away),
// tables/piece_counts.h. The alternative's type is the board's width, for the part and for
// every search of it.
template <typename Widths>
struct PieceSetNodeOf;
template <typename... Boards>
struct PieceSetNodeOf<TypeList<Boards...>> {
    using type = std::variant<BasicPieceSetNode<Boards>..., const CountedStart<Boards>*...>;
};
using AnyPieceSetNode = PieceSetNodeOf<BoardWidths>::type;

// One part of the job: the pieces left and the board after the first steps of one work
// item, to be searched in that item's direction from start. Searching every part of an
// item finds exactly the packings of the item, since a part is one of the search's subtrees.
// Which scan bound the part's searches use: the built-in pieces' (pieces of four cells or
// more), by bit scans, or one cell, for puzzles with smaller pieces, by tests or in a box of
// three cells or more across by bit scans (ScanTo, search/first_empty_search.h).
enum class ScanBound : std::uint8_t { FourCells, OneCell, OneCellByBits };
// Below the split, the target of each step: the first empty cell in scan order, or the
// fewest-fits choice among a few cells (FewestFits, search/fewest_fits_search.h), which needs
// the covering lists and the descending side.
enum class TargetRule : std::uint8_t { FirstEmpty, FewestFits };
using ChosenTarget = FewestFits<32>;

struct WorkPart {
    AnyPieceSetNode node;   // the pieces left, and so the board's width
    BoardMask board;        // in the node's width; shifted when the direction is ascending
    std::int32_t start = 0; // where the scan for the next target begins
    Direction direction = Direction::Descending;
    ScanBound scan = ScanBound::FourCells;
    TargetRule target = TargetRule::FirstEmpty;
    // Of the ascending side: the board's positions minus the box's cells.
    std::int32_t shift = ShiftOffset;
    std::uint32_t item = 0; // the work item it came from, by its place in the sorted list
    // The pieces the split put down after the item, for the searches that show packings
    // and the counts of the pieces left: the last of them in the job's list of steps.
    const SplitStep* steps = nullptr;
    std::int32_t last_step = -1;
    std::int32_t step_count = 0;
    // The estimated search nodes of the part: its weight when handing parts out and dealing
    // them to shards.
    std::uint64_t effort = 0;
};

// Calls f(step) for each step of the part, the last first.
template <typename F>
void for_each_step(const WorkPart& part, F&& f) {
    for (std::int32_t s = part.last_step; s >= 0; s = part.steps[s].before) f(part.steps[s]);
}

// The piece a table belongs to.
template <typename Table>
std::int32_t piece_of(const Table& table) {
    return table.type;
}

// Unshifted cells of a set in a search side's representation.
constexpr CellSet unshifted_cells(Direction d, CellSet cells, std::int32_t shift = ShiftOffset) {
    return d == Direction::Ascending ? CellSet::from_bits(cells.bits() >> shift) : cells;
}
template <int Words>
constexpr WideSet<Words> unshifted_cells(Direction d, const WideSet<Words>& cells,
                                         std::int32_t shift) {
    return d == Direction::Ascending ? cells >> shift : cells;
}

// Calls f(node, counts) with the part's node as its searches take it: a graph node as it is;
// for a counted start, a counting node on counts of this call's own, the start's less the
// pieces of the part's steps.
template <typename F>
void with_search_node(const WorkPart& part, F&& f) {
    std::visit(
        [&](auto node) {
            using Board = typename BoardOfNode<decltype(node)>::type;
            if constexpr (std::is_same_v<decltype(node), BasicPieceSetNode<Board>>) {
                f(node);
            } else {
                CountedStart<Board> start = *node;
                for_each_step(part, [&start](const SplitStep& step) {
                    start = start.without(static_cast<std::size_t>(step.piece));
                });
                f(CountedNode<Board>{start.types, &start.counts});
            }
        },
        part.node);
}

// The one choice of a search by a part's width, direction, scan bound and target rule: calls
// f.template operator()<D, Scan>(node, board) with the part's node as with_search_node gives
// it and its board in the node's width; D and Scan are the part's direction and scan bound
// (ScanTo) or, where Rule is Search and the part's searches choose their target, descending
// and ChosenTarget.
enum class PartRule : std::uint8_t { Search, FirstEmpty };
template <PartRule Rule, typename F>
void with_part_rule(const WorkPart& part, F&& f) {
    with_search_node(part, [&](auto node) {
        using Board = BoardOf<decltype(node)>;
        const Board board = BoardTraits<Board>::from_mask(part.board);
        const auto by = [&]<typename Scan>() {
            if (part.direction == Direction::Descending)
                f.template operator()<Direction::Descending, Scan>(node, board);
            else
                f.template operator()<Direction::Ascending, Scan>(node, board);
        };
        if constexpr (Rule == PartRule::Search) {
            if (part.target == TargetRule::FewestFits) {
                f.template operator()<Direction::Descending, ChosenTarget>(node, board);
                return;
            }
        }
        if (part.scan == ScanBound::FourCells)
            by.template operator()<FourCellBitScan>();
        else if (part.scan == ScanBound::OneCell)
            by.template operator()<AnyPieceScan>();
        else
            by.template operator()<AnyPieceBitScan>();
    });
}

// As the part's searches go: by its target rule.
template <typename F>
void with_part_search(const WorkPart& part, F&& f) {
    with_part_rule<PartRule::Search>(part, f);
}

// As the split steps: by the first empty cell, whatever rule the searches below take.
template <typename F>
void with_split_step(const WorkPart& part, F&& f) {
    with_part_rule<PartRule::FirstEmpty>(part, f);
}

} // namespace cubepack
