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

// The piece with the fewest placements; ties go to the lowest index.
int select_pivot_piece(const std::array<PieceTable, PieceCount>& tables = PieceTables);

// The child of the root's entry for the pivot piece: the node of the other eleven pieces.
PieceSetNode find_start_node(PieceSetNode root, int pivot);

// Lexicographic order of the cells read from the lowest up; a prefix sorts first.
int compare_cell_sets(CellSet a, CellSet b);

// Sorts the pivot piece's own placement list in place and sets the cursor on its first entry.
WorkQueue prepare_work_queue(int pivot);

// The entry at the cursor, moving the cursor on unless it is the terminator.
CellSet take_next_item(WorkQueue& queue);

// The direction an item is searched in: descending when the middle of its lowest and highest
// cells lies above threshold (DirectionThreshold for the built-in box).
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
