// Burnside's fixed counts by one search of every packing: each packing tested against every
// element of the group.
#pragma once

#include <cstdint>
#include <span>

#include "board/wide_set.h"
#include "split/work_part.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// Contract: item is the part's work item and pivot its piece (-1 when the item is the whole
// board); rotations the puzzle's group, the identity first, and type_images where each takes
// each type (none: every type onto itself). Adds to fixed[g] the part's packings that
// element g leaves unchanged (fixed[0]: all of them).
void count_fixed_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                      std::span<const CellImage> rotations, std::span<const TypeImage> type_images,
                      std::span<std::uint64_t> fixed);

} // namespace cubepack
