// The counting method of a puzzle's job: a symmetry piece, a symmetry cell, Burnside's lemma.
#include "job/job_method.h"

#include <algorithm>

#include "job/symmetry_cell.h"
#include "job/symmetry_piece.h"

namespace cubepack {

// Picks the counting method by falling through: each later choice is tried only when the one
// before gave none, and Burnside's lemma stands as the default until a cell is found.
void choose_method(const puzzle::Puzzle& puzzle, const PuzzleLayout& layout,
                   std::span<const puzzle::BoxRotation> maps, bool all, CountingGroup& group) {
    // With all set no piece is looked for, and -1 leaves every type's placements unreduced.
    group.symmetry = all ? -1 : choose_symmetry(puzzle, layout, maps);
    group.method = all                   ? CountMethod::All
                   : group.symmetry >= 0 ? CountMethod::PieceClasses
                                         : CountMethod::Burnside;
    // One type with a single copy, as in copies 1, 4, 4, is enough to stay with Burnside.
    if (group.method == CountMethod::Burnside && !puzzle.pivot &&
        std::none_of(puzzle.pieces.begin(), puzzle.pieces.end(),
                     [](const puzzle::PieceType& p) { return p.copies == 1; })) {
        group.classes = cell_classes(layout, maps, puzzle.box.cells());
        // A negative cell means none was found; the classes stored above then go unused, since the
        // split takes them only under CellClasses.
        if (group.classes.cell >= 0) group.method = CountMethod::CellClasses;
    }
}

} // namespace cubepack
