// Building the drawings' view of a puzzle's packing.
#include "packing/packing_view.h"

namespace cubepack::packing {

PackingView view_of(const PuzzleRules& rules, const PuzzlePacking& packing) {
    PackingView view{rules.puzzle().box, rules.format(packing), packing.cells};
    return view;
}

} // namespace cubepack::packing
