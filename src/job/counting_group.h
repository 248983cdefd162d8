// The maps of the box that a puzzle's packings are counted under: on cells, on types, undone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "job/packing_job.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack {

// The group's maps of the job's cells (the identity first) into layout.rotations, where the
// tables take them, and into group the type each map takes each type to (none where every
// type stays itself, as without mirror rules) and whether any map is a mirror.
void map_counting_group(std::span<const puzzle::BoxRotation> maps, int cells, PuzzleLayout& layout,
                        CountingGroup& group);

// Burnside's lemma: each map's inverse in the group, by number.
std::vector<std::uint8_t> group_inverses(std::span<const CellImage> rotations, int cells);

} // namespace cubepack
