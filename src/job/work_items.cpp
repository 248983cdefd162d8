// A puzzle job's work items: the pivot whose placements they are, their order, their direction.
#include "job/work_items.h"

namespace cubepack {

bool searched_descending(const BoardMask& item, int cells, JobScope::Directions directions) {
    using enum JobScope::Directions;
    if (directions != Rule) return directions == Descending;
    return direction_by_cells(item.lowest(), item.highest(), direction_threshold(cells)) ==
           Direction::Descending;
}

} // namespace cubepack
