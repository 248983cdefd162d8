// The symmetry piece of a puzzle's job: the type whose placements are cut to one per class.
#include "job/symmetry_piece.h"

#include <cstddef>

#include "search/work_list.h"

namespace cubepack {

int choose_symmetry(const puzzle::Puzzle& puzzle, const PuzzleLayout& layout,
                    std::span<const puzzle::BoxRotation> maps) {
    if (puzzle.symmetry) return *puzzle.symmetry;
    return fewest_placements(
        static_cast<int>(layout.types.size()),
        [&](int t) { return puzzle::qualifies_as_symmetry_piece(puzzle, t, maps); },
        [&layout](int t) { return layout.types[static_cast<std::size_t>(t)].placements.size(); });
}

} // namespace cubepack
