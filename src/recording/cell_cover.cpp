// The cells' owners in a packing, and whether a rotation maps each piece onto a piece.
#include "recording/cell_cover.h"

#include <cstddef>
#include <cstdint>

#include "recording/follow_path.h"
#include "workers/worker.h"

namespace cubepack {

// The part's own pieces, once for the part: their cells' owners and their types.
void begin_cover() {
    const PackingPath& path = ThisWorker.path;
    CellCover& cover = ThisWorker.cover;
    for (std::size_t i = 0; i < path.prefix_count; ++i) {
        const auto of = static_cast<std::uint16_t>(i);
        cover.type[i] = path.prefix[i].type;
        for_each_cell_of(path.prefix[i].cells.w, 0, [&cover, of](std::size_t c) { cover.owner[c] = of; });
    }
    cover.cells = 0;
}

// Read off the path: the part's own pieces, then the path's.
void list_covered_cells() {
    const PackingPath& path = ThisWorker.path;
    CellCover& cover = ThisWorker.cover;
    std::size_t n = 0;
    const auto add = [&cover, &n](std::size_t c) { cover.cell[n++] = static_cast<std::uint16_t>(c); };
    for (std::size_t i = 0; i < path.prefix_count; ++i)
        for_each_cell_of(path.prefix[i].cells.w, 0, add);
    for (std::size_t i = 0; i < path.depth; ++i) for_each_step_cell(path.path[i], add);
    cover.cells = n;
}

// The first cell of a piece met names the piece it must go onto, and the images of its
// other cells must lie in that piece too: one look per cell, and most packings are refused
// within the first few. A piece onto a piece of the type it must go to is onto one as
// large, so no two pieces go onto one and the map is onto.
bool fixes(const CellImage& rotation, const TypeImage* types) {
    CellCover& p = ThisWorker.cover;
    if (++p.round == 0) { // the marks of 2^32 tests ago would read as this test's
        p.seen.fill(0);
        p.round = 1;
    }
    for (std::size_t k = 0; k < p.cells; ++k) {
        const std::uint16_t c = p.cell[k];
        const std::uint16_t from = p.owner[c];
        const std::uint16_t d = p.owner[rotation[c]];
        if (p.seen[from] != p.round) {
            p.seen[from] = p.round;
            const std::int32_t t = p.type[from];
            if (p.type[d] != (types == nullptr ? t : (*types)[static_cast<std::size_t>(t)]))
                return false;
            p.onto[from] = d;
        } else if (p.onto[from] != d) {
            return false;
        }
    }
    return true;
}

} // namespace cubepack
