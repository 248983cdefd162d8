// Following a part's search down to its packings: the sink step every recording search takes,
// and the cells of a piece as the search hands it over.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "search/directed_search.h"
#include "workers/worker.h"

namespace cubepack {

// The sinks of the recording searches follow the path the same way: going down costs a
// store for each word of the board and one for the type.
struct FollowPath {
    template <typename Table, typename Board>
    static void enter(Direction, const Table& table, const Board& placed) {
        PackingPath& path = ThisWorker.path;
        PathStep& step = path.path[path.depth++];
        if constexpr (std::is_same_v<Board, CellSet>) {
            step.placed[0] = placed.bits();
        } else {
            for (std::size_t k = 0; k < placed.w.size(); ++k) step.placed[k] = placed.w[k];
        }
        step.type = table.type;
    }
    static void leave() { --ThisWorker.path.depth; }
};

// Calls f(cell) for each set bit of words, bit b of word k being the cell
// k * WordBits + b + base.
template <typename F>
[[gnu::always_inline]] inline void for_each_cell_of(std::span<const std::uint64_t> words,
                                                    int base, F&& f) {
    for (std::size_t k = 0; k < words.size(); ++k)
        for (std::uint64_t w = words[k]; w != 0; w &= w - 1)
            f(static_cast<std::size_t>(static_cast<int>(k) * WordBits + base +
                                       std::countr_zero(w)));
}

// Calls f(cell) for each cell of a piece as the search hands it over (less the shift of the
// ascending side), or as a path step holds it.
template <typename Board, typename F>
[[gnu::always_inline]] inline void for_each_placed_cell(const Board& placed, F&& f) {
    if constexpr (std::is_same_v<Board, CellSet>) {
        const std::uint64_t word = placed.bits();
        for_each_cell_of(std::span(&word, 1), -ThisWorker.path.cell_shift(), f);
    } else {
        for_each_cell_of(placed.w, -ThisWorker.path.cell_shift(), f);
    }
}
template <typename F>
[[gnu::always_inline]] inline void for_each_step_cell(const PathStep& step, F&& f) {
    const PackingPath& path = ThisWorker.path;
    for_each_cell_of(std::span(step.placed.data(), static_cast<std::size_t>(path.words)),
                     -path.cell_shift(), f);
}

} // namespace cubepack
