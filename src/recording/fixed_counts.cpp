// Counting the packings that each element of the group leaves unchanged, in one search.
#include "recording/fixed_counts.h"

#include <cstddef>
#include <cstdint>

#include "puzzle/puzzle_geometry.h"
#include "recording/cell_cover.h"
#include "recording/follow_path.h"
#include "workers/part_search.h"
#include "workers/worker.h"

namespace cubepack {

static_assert(FixedTally{}.fixed.size() >= static_cast<std::size_t>(puzzle::MaxGroupOrder),
              "the worker's fixed counts hold every element of a group");

namespace {

// The owners and types of the path's pieces, once a packing is complete.
void owners_of_path() {
    const PackingPath& path = ThisWorker.path;
    CellCover& cover = ThisWorker.cover;
    for (std::size_t i = 0; i < path.depth; ++i) {
        const auto of = static_cast<std::uint16_t>(path.prefix_count + i);
        cover.type[of] = path.path[i].type;
        for_each_step_cell(path.path[i], [&cover, of](std::size_t c) { cover.owner[c] = of; });
    }
}

} // namespace

// The counting sink for Burnside's lemma: each packing is tested against every rotation,
// its owners read off the path once it is complete.
struct CountFixedPackings : FollowPath {
    static void solution();
};

void CountFixedPackings::solution() {
    FixedTally& tally = ThisWorker.fixed;
    ++tally.fixed[0];
    if (tally.rotations.size() < 2) return;
    if (ThisWorker.cover.cells == 0) list_covered_cells();
    owners_of_path();
    for (std::size_t g = 1; g < tally.rotations.size(); ++g)
        if (fixes(tally.rotations[g], tally.type_images.empty() ? nullptr : &tally.type_images[g]))
            ++tally.fixed[g];
}

void count_fixed_part(const WorkPart& part, const BoardMask& item, std::int32_t pivot,
                      std::span<const CellImage> rotations,
                      std::span<const TypeImage> type_images, std::span<std::uint64_t> fixed) {
    FixedTally& tally = ThisWorker.fixed;
    ThisWorker.path.begin(part, item, pivot);
    begin_cover();
    tally.fixed.fill(0);
    tally.rotations = rotations;
    tally.type_images = type_images;
    search_part<CountFixedPackings>(part);
    for (std::size_t g = 0; g < rotations.size() && g < fixed.size(); ++g) fixed[g] += tally.fixed[g];
}

} // namespace cubepack
