// The symmetry cell of a puzzle's job: a cell every map keeps, its placements cut to classes.
#include "job/symmetry_cell.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "search/work_list.h"

namespace cubepack {

// Takes the lowest target cell that all maps fix, then keeps a placement covering it only if none
// of its images comes earlier. The cell stays put, so the images cover it too, and each class
// settles on one member without being stored.
CellClasses cell_classes(const PuzzleLayout& layout, std::span<const puzzle::BoxRotation> maps,
                         int cells) {
    CellClasses classes;
    if (maps.size() < 2) return classes;
    int cell = -1;
    for (int c = 0; c < cells && cell < 0; ++c)
        if (layout.target.test(c) &&
            std::all_of(maps.begin(), maps.end(), [c](const puzzle::BoxRotation& g) {
                return g.image[static_cast<std::size_t>(c)] == c;
            }))
            cell = c;
    if (cell < 0) return classes;
    using Place = std::pair<std::int32_t, BoardMask>;
    const auto before = [](const Place& a, const Place& b) {
        return a.first != b.first ? a.first < b.first : compare_cells(a.second, b.second) < 0;
    };
    for (std::size_t t = 0; t < layout.types.size(); ++t) {
        for (const BoardMask& m : layout.types[t].placements) {
            if (!m.test(cell)) continue;
            const Place p{static_cast<std::int32_t>(t), m};
            Place least = p;
            // Index 0 must be the identity: its image equals p and would end the call below.
            for (std::size_t g = 1; g < maps.size(); ++g) {
                const Place image{maps[g].type_image[t], rotate_cells(layout.rotations[g], m)};
                // Discards the classes kept so far as well.
                if (image == p) return {};
                if (before(image, least)) least = image;
            }
            // With 4 maps, 12 placements at the cell leave 3.
            if (least == p) classes.kept.push_back(p);
        }
    }
    classes.cell = cell;
    return classes;
}

} // namespace cubepack
