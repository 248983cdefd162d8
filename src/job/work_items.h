// A puzzle job's work items: the pivot whose placements they are, their order, their direction.
#pragma once

#include <cstddef>

#include "job/packing_job.h"
#include "puzzle/puzzle.h"
#include "search/work_list.h"

namespace cubepack {

// The pivot: the file's, or by the pivot rule (search/work_list.h) among the types that
// occur once, weighing placements(t); -1 when every type has copies (the empty board is then
// the one item).
template <typename Placements>
int choose_pivot(const puzzle::Puzzle& puzzle, Placements&& placements) {
    if (puzzle.pivot) return *puzzle.pivot;
    return fewest_placements(
        static_cast<int>(puzzle.pieces.size()),
        [&puzzle](int t) { return puzzle.pieces[static_cast<std::size_t>(t)].copies == 1; },
        placements);
}

// The order the items are listed in: the built-in work list's, on any width.
inline bool cells_before(const BoardMask& a, const BoardMask& b) {
    return compare_cells(a, b) < 0;
}

// Whether a pivot's item in a box of cells cells is searched descending: by the built-in
// direction rule, its threshold scaled to the box, or all one way where the scope says so.
bool searched_descending(const BoardMask& item, int cells, JobScope::Directions directions);

} // namespace cubepack
