// The pivot piece, the sorted work list and the running of one work item.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/cell_set.h"
#include "search/directed_search.h"
#include "tables/piece_set_graph.h"

namespace cubepack {

// The pivot piece's sorted, zero-terminated placement list and a cursor that only moves
// forward. cursor is an index rather than a pointer so that a queue can be copied freely.
struct WorkQueue {
    const CellSet* list = nullptr;
    std::size_t cursor = 0;
};

// An item whose lowest and highest cells average above this runs descending from cell 59;
// the others run ascending from cell 0.
inline constexpr int DirectionThreshold = 37;
inline constexpr int TopCell = CellCount - 1;
inline constexpr int BottomShiftedIndex = ShiftOffset;

// The pivot rule: of the pieces that may be the pivot (eligible(k)), the one with the fewest
// placements (placements(k)); ties go to the lowest index; -1 when none may. A puzzle's job
// chooses its pivot by it; select_pivot_piece is the same rule written out on the built-in
// tables.
template <typename Eligible, typename Placements>
constexpr int fewest_placements(int pieces, Eligible&& eligible, Placements&& placements) {
    int best = -1;
    for (int k = 0; k < pieces; ++k)
        if (eligible(k) && (best < 0 || placements(k) < placements(best))) best = k;
    return best;
}

// The pivot of the built-in pieces, by fewest_placements: the piece with the fewest
// placements; ties go to the lowest index.
int select_pivot_piece(const std::array<PieceTable, PieceCount>& tables = PieceTables);

// The child of the root's entry for the pivot piece: the node of the other eleven pieces.
PieceSetNode find_start_node(PieceSetNode root, int pivot);

// The work list's order on a board of any width: the cells read from the lowest up,
// compared as sequences, a prefix first (-1, 0 or +1). A puzzle's job sorts its items by it;
// compare_cell_sets is the same order written out on the built-in board.
template <typename Set>
int compare_cells(Set a, Set b) {
    using Traits = BoardTraits<Set>;
    for (;;) {
        if (a.empty() && b.empty()) return 0;
        if (a.empty()) return -1; // an exhausted set counts as lower than any cell
        if (b.empty()) return +1;
        const int la = Traits::lowest(a);
        const int lb = Traits::lowest(b);
        if (la != lb) return la < lb ? -1 : +1;
        a = a & ~Traits::single(la);
        b = b & ~Traits::single(lb);
    }
}

// The built-in work list's order, compare_cells on the built-in board.
int compare_cell_sets(CellSet a, CellSet b);

// Sorts the pivot piece's own placement list in place and sets the cursor on its first entry.
WorkQueue prepare_work_queue(int pivot);

// The entry at the cursor, moving the cursor on unless it is the terminator.
CellSet take_next_item(WorkQueue& queue);

// The direction rule: an item is searched descending when the middle of its lowest and
// highest cells lies above threshold (DirectionThreshold for the built-in box), else
// ascending.
constexpr Direction direction_by_cells(int lowest, int highest, int threshold) {
    return lowest + (highest - lowest) / 2 > threshold ? Direction::Descending
                                                       : Direction::Ascending;
}

// The threshold of a box of cells cells: the built-in box's cell 37 of 60, scaled with the
// box's size.
constexpr int direction_threshold(int cells) {
    return (cells - 1) * DirectionThreshold / (CellCount - 1);
}

// The direction rule on an item of the built-in board.
Direction direction_of(CellSet item, int threshold = DirectionThreshold);

// Runs one item to the end, counting its packings in Counter.
template <SolutionCounter& Counter>
void search_work_item(PieceSetNode start, CellSet item) {
    if (direction_of(item) == Direction::Descending)
        descending_search<Counter>(start, item, TopCell);
    else
        ascending_search<Counter>(start, to_shifted(item), BottomShiftedIndex);
}

// Takes and runs items until the terminator comes up.
template <SolutionCounter& Counter>
void run_work_loop(WorkQueue& queue, PieceSetNode start) {
    for (CellSet item = take_next_item(queue); !item.empty(); item = take_next_item(queue))
        search_work_item<Counter>(start, item);
}

// The single-threaded search phase: the whole queue in this thread, returning the total.
std::uint32_t run_single_thread_phase(WorkQueue& queue, PieceSetNode start);

} // namespace cubepack
