// The catalogue's shapes read back into cubes.
#include "packing/builtin_puzzle.h"

#include "board/cell_set.h"
#include "board/pieces.h"

namespace cubepack::packing {

puzzle::Puzzle builtin_puzzle() {
    puzzle::Puzzle p;
    p.box = {BoxX, BoxY, BoxZ};
    p.target = puzzle::all_cells(p.box.cells());
    for (int k = 0; k < PieceCount; ++k) {
        puzzle::PieceType type;
        type.name = static_cast<char>('A' + k);
        const std::uint64_t bits = Catalogue[static_cast<std::size_t>(k)].shape_bits;
        // Bit x + 4y + 16z, in increasing order: already sorted as the puzzle keeps cubes.
        for (int b = 0; b < LocalGrid * LocalGrid * LocalGrid; ++b)
            if ((bits >> b & 1U) != 0)
                type.cubes.push_back(
                    {b % LocalGrid, b / LocalGrid % LocalGrid, b / (LocalGrid * LocalGrid)});
        p.pieces.push_back(std::move(type));
    }
    return p;
}

} // namespace cubepack::packing
