// Burnside's fixed counts by a search of its own for each element: the packings one rotation
// keeps.
#pragma once

#include <cstdint>

#include "board/wide_set.h"
#include "split/work_part.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// Contract: item is the part's work item and pivot its piece (-1 when the item is the whole
// board); image one element of the group, inverse its inverse, types where it takes each
// type (nullptr: each stays itself) and alone the types of one copy that it takes to
// themselves (bit t, types below 64). Returns the part's packings that the element leaves
// unchanged.
std::uint64_t count_kept_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                              const CellImage& image, const CellImage& inverse,
                              const TypeImage* types, std::uint64_t alone);

} // namespace cubepack
