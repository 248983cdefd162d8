// The board that a table build files placements for: the built-in box, or a puzzle's.
#pragma once

#include "board/bit_tables.h"
#include "board/cell_set.h"

namespace cubepack {

// Whether position k of a board is full: by table lookup on one word, as the built-in
// build has always done, and by the word's bit on a wider board.
inline bool has_cell(CellSet s, int k) {
    return !(s & SingleBit64[static_cast<std::size_t>(k)]).empty();
}
template <int Words>
bool has_cell(const WideSet<Words>& s, int k) {
    return s.test(k);
}

// A box of cells cells, numbered x + X*y + X*Y*z, on a board of Board's width (one word:
// up to 64 cells). The ascending side shifts every cell by the board's positions minus
// cells, so that its board always ends at the board's last bit and its last 32 positions
// hold the last 32 cells, whatever the size of the box.
template <typename Board>
struct BasicTableGeometry {
    static constexpr int Positions = board_positions<Board>;
    int cells = 0;
    int shift = 0;
    Board target{}; // the cells to fill; the rest of the box is full from the start
    const BoardTable<Board>* neighbours = nullptr;
    // A walled-in empty cell is a dead end only when no piece has a single cell.
    bool hole_patterns = true;

    [[nodiscard]] constexpr Board shifted(Board s) const { return BoardTraits<Board>::up(s, shift); }
    [[nodiscard]] constexpr Board unshifted(Board s) const {
        return BoardTraits<Board>::down(s, shift);
    }
    // The first cell whose shifted index lies in the last 32 positions, where the ascending
    // side's late stage begins; 0 when the whole box fits in them.
    [[nodiscard]] constexpr int first_high_cell() const {
        return Positions - HalfBits - shift > 0 ? Positions - HalfBits - shift : 0;
    }
};

using TableGeometry = BasicTableGeometry<CellSet>;

inline constexpr TableGeometry BuiltInGeometry{CellCount, ShiftOffset, FullBox, &Neighbours, true};

} // namespace cubepack
