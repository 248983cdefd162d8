// The board that a table build files placements for: the built-in box, or a puzzle's.
#pragma once

#include "board/bit_tables.h"
#include "board/cell_set.h"

namespace cubepack {

// A box of cells cells (at most 64), numbered x + X*y + X*Y*z. The ascending side shifts
// every cell by 64 - cells, so that its board always ends at bit 63 and its high word holds
// the last 32 positions, whatever the size of the box.
struct TableGeometry {
    int cells = CellCount;
    int shift = ShiftOffset;
    CellSet target = FullBox; // the cells to fill; the rest of the box is full from the start
    const CellTable* neighbours = &Neighbours;
    // A walled-in empty cell is a dead end only when no piece has a single cell.
    bool hole_patterns = true;

    [[nodiscard]] constexpr CellSet shifted(CellSet s) const {
        return CellSet::from_bits(s.bits() << shift);
    }
    [[nodiscard]] constexpr CellSet unshifted(CellSet s) const {
        return CellSet::from_bits(s.bits() >> shift);
    }
    // The first cell whose shifted index lies in the high word, where the ascending side's
    // late stage begins; 0 when the whole box fits in that word.
    [[nodiscard]] constexpr int first_high_cell() const {
        return HalfBits - shift > 0 ? HalfBits - shift : 0;
    }
};

inline constexpr TableGeometry BuiltInGeometry{};

} // namespace cubepack
