// Building the drawings' view of a built-in packing or of a puzzle's.
#include "packing/packing_view.h"

namespace cubepack::packing {

PackingView view_of(const Packing& packing) {
    PackingView view{{BoxX, BoxY, BoxZ}, format_packing(packing), {}};
    for (std::size_t c = 0; c < packing.pieces.size(); ++c) view.colour[c] = packing.pieces[c];
    return view;
}

PackingView view_of(const PuzzleRules& rules, const PuzzlePacking& packing) {
    PackingView view{rules.puzzle().box, rules.format(packing), packing.cells};
    return view;
}

} // namespace cubepack::packing
