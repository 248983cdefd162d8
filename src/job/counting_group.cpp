// The maps of the box that a puzzle's packings are counted under: on cells, on types, undone.
#include "job/counting_group.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace cubepack {
namespace {

// A map of the box's cells; the cells past the box, which no placement holds, stay put.
CellImage cell_image(const puzzle::BoxRotation& g, int cells) {
    CellImage image;
    const auto box = static_cast<std::size_t>(cells);
    std::copy_n(g.image.begin(), box, image.begin());
    std::iota(image.begin() + static_cast<std::ptrdiff_t>(box), image.end(),
              static_cast<std::uint16_t>(box));
    return image;
}

} // namespace

void map_counting_group(std::span<const puzzle::BoxRotation> maps, int cells, PuzzleLayout& layout,
                        CountingGroup& group) {
    layout.rotations.reserve(maps.size());
    group.type_images.reserve(maps.size());
    for (const puzzle::BoxRotation& g : maps) {
        layout.rotations.push_back(cell_image(g, cells));
        TypeImage types{};
        std::copy_n(g.type_image.begin(), types.size(), types.begin());
        group.type_images.push_back(types);
        group.reflections = group.reflections || puzzle::is_reflection(g.rotation);
    }
    // Where every type stays itself, the count needs no type images.
    if (std::all_of(group.type_images.begin(), group.type_images.end(), [](const TypeImage& types) {
            for (std::size_t t = 0; t < types.size(); ++t)
                if (types[t] != t) return false;
            return true;
        }))
        group.type_images.clear();
}

std::vector<std::uint8_t> group_inverses(std::span<const CellImage> rotations, int cells) {
    // h with h(g(c)) = c on every cell. Most candidates fail on the first cell.
    const auto undoes = [rotations, cells](std::size_t h, std::size_t g) {
        for (std::size_t c = 0; c < static_cast<std::size_t>(cells); ++c)
            if (rotations[h][rotations[g][c]] != c) return false;
        return true;
    };
    std::vector<std::uint8_t> inverse;
    for (std::size_t g = 0; g < rotations.size(); ++g) {
        std::size_t h = 0;
        while (h < rotations.size() && !undoes(h, g)) ++h;
        if (h == rotations.size())
            throw std::logic_error("a rotation of the counting group has no inverse in it");
        inverse.push_back(static_cast<std::uint8_t>(h));
    }
    return inverse;
}

} // namespace cubepack
