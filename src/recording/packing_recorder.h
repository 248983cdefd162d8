// The search that records each packing of a part as a line of piece characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "board/wide_set.h"
#include "split/work_part.h"
#include "tables/puzzle_tables.h"
#include "workers/packing_path.h"

namespace cubepack {

// Contract: item is the part's work item and pivot its piece (-1 when the item is the
// whole board); characters name each type's copies; blank is the line of a packing before
// the pieces are written; file_cell, a permutation of the cells, the place in the line of
// each cell's character. Appends every packing of the part to out, one line of one
// character a cell and a newline each, in search order, and returns how many. Copies of a
// type are written in the order of their lowest places in the line. With rotations (the
// group, the identity first), only the least line of each packing's rotated copies is
// written.
std::uint64_t record_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                          std::span<const std::string> characters, std::string_view blank,
                          std::span<const int> file_cell, std::string& out,
                          std::span<const CellImage> rotations = {},
                          std::span<const TypeImage> type_images = {});

} // namespace cubepack
