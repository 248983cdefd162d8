// Pivot choice, work list order and hand-out.
#include "search/work_list.h"

#include <algorithm>

namespace cubepack {

// fewest_placements and compare_cells written out by hand: either template, inlined here,
// gives the benchmark programs other instructions (two swapped here, other registers and a
// longer sort there), which move direction_of and take_next_item within their 64-byte
// lines. work_list_test holds each pair to one answer.
int select_pivot_piece(const std::array<PieceTable, PieceCount>& tables) {
    int best = 0;
    for (int k = 1; k < PieceCount; ++k)
        if (tables[static_cast<std::size_t>(k)].placement_count <
            tables[static_cast<std::size_t>(best)].placement_count)
            best = k;
    return best;
}

PieceSetNode find_start_node(PieceSetNode root, int pivot) {
    const PieceTable* wanted = &PieceTables[static_cast<std::size_t>(pivot)];
    PieceSetNode e = root;
    while (e->table != wanted) ++e;
    return e->child;
}

int compare_cell_sets(CellSet a, CellSet b) {
    for (;;) {
        if (a.empty() && b.empty()) return 0;
        if (a.empty()) return -1; // an exhausted set counts as lower than any cell
        if (b.empty()) return +1;
        const int la = lowest_cell(a);
        const int lb = lowest_cell(b);
        if (la != lb) return la < lb ? -1 : +1;
        a = a & ~SingleBit64[static_cast<std::size_t>(la)];
        b = b & ~SingleBit64[static_cast<std::size_t>(lb)];
    }
}

WorkQueue prepare_work_queue(int pivot) {
    const PieceTable& table = PieceTables[static_cast<std::size_t>(pivot)];
    std::sort(table.placements, table.placements + table.placement_count,
              [](CellSet a, CellSet b) { return compare_cell_sets(a, b) < 0; });
    return WorkQueue{table.placements, 0};
}

CellSet take_next_item(WorkQueue& queue) {
    const CellSet item = queue.list[queue.cursor];
    if (!item.empty()) ++queue.cursor;
    return item;
}

Direction direction_of(CellSet item, int threshold) {
    return direction_by_cells(lowest_cell(item), highest_cell(item), threshold);
}

// Aligned to a cache line, so that where cubepack_st's search lies within its 64-byte lines
// does not hang on the size of the code linked before this file. The counting search's
// instantiations follow this function and so start 32 bytes into a line, where cubepack_st is
// measured; 48 bytes in, or at a line start, the very same instructions ran slower. A
// change to this function or to the search's code moves them: check their addresses with nm.
[[gnu::aligned(64)]] std::uint32_t run_single_thread_phase(WorkQueue& queue, PieceSetNode start) {
    MainCounter.value = 0;
    run_work_loop<MainCounter>(queue, start);
    return MainCounter.value;
}

} // namespace cubepack
