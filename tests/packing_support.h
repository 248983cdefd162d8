// Known packings for the packing tests, found by a small exact-cover search of its own.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/cell_set.h"
#include "pieces/pieces.h"
#include "pieces/placements.h"

namespace cubepack::test {

// Packings as text, from a plain depth-first search over the board's placement lists: fill
// the lowest empty cell with every unused piece that fits there. It shares nothing with the
// checker (which turns shapes by rotation matrices), so each checks the other.
class SmallPacker {
public:
    SmallPacker() {
        for (int k = 0; k < PieceCount; ++k) {
            OrientationList orientations = orientation_list_of(k);
            generate_orientations(orientations);
            auto buffer = std::make_unique<PlacementBuffer>();
            generate_placements(orientations, *buffer);
            for (const CellSet& p : *buffer) {
                if (p.empty()) break;
                by_lowest_[static_cast<std::size_t>(k)][static_cast<std::size_t>(lowest_cell(p))]
                    .push_back(p.bits());
            }
        }
    }

    // The first `wanted` packings in the search's order.
    std::vector<std::string> first(std::size_t wanted) {
        found_.clear();
        wanted_ = wanted;
        text_.assign(CellCount, '?');
        search(0, 0);
        return found_;
    }

private:
    void search(std::uint64_t board, unsigned used) {
        if (found_.size() >= wanted_) return;
        if (board == FullBoxBits) {
            found_.push_back(text_);
            return;
        }
        const int cell = std::countr_one(board);
        for (int k = 0; k < PieceCount; ++k) {
            if ((used >> k & 1U) != 0) continue;
            for (std::uint64_t p :
                 by_lowest_[static_cast<std::size_t>(k)][static_cast<std::size_t>(cell)]) {
                if ((p & board) != 0) continue;
                for (int c = 0; c < CellCount; ++c)
                    if ((p >> c & 1U) != 0)
                        text_[static_cast<std::size_t>(c)] = static_cast<char>('A' + k);
                search(board | p, used | 1U << k);
                if (found_.size() >= wanted_) return;
            }
        }
    }

    std::array<std::array<std::vector<std::uint64_t>, CellCount>, PieceCount> by_lowest_;
    std::vector<std::string> found_;
    std::size_t wanted_ = 0;
    std::string text_;
};

// A built-in packing seen in a mirror: x becomes 2 - x.
inline std::string mirrored(std::string_view text) {
    std::string out(text);
    for (int c = 0; c < CellCount; ++c) {
        const int x = c % BoxX;
        out[static_cast<std::size_t>(c - x + (BoxX - 1 - x))] = text[static_cast<std::size_t>(c)];
    }
    return out;
}

} // namespace cubepack::test
