// What a search reports to: the sink protocol, and the sink that counts into a fixed counter.
#pragma once

#include "search/direction.h"
#include "search/solution_counter.h"

namespace cubepack {

// A search reports to a Sink: a type with static members only, so that every call on it is
// resolved at compile time and a counting search carries nothing down the recursion.
//   solution()                          one more packing is complete;
//   enter(Direction, table, placed)     the search goes down with placed (in the side's
//                                       representation, on the table's board) added for
//                                       table's piece;
//   leave()                             and comes back up.
//   admits(Direction, table, placed)    (where the sink has it) whether the search may go
//                                       down with placed at all: a sink that counts only
//                                       packings of one kind refuses a piece that none of
//                                       them has beside the pieces above it.
// The counting sinks leave enter and leave empty, so they compile to nothing; a sink that
// records the pieces is a separate instantiation and does not slow the counting one.
template <Direction D, typename Sink, typename Table, typename Board>
[[gnu::always_inline]] inline bool admitted(const Table& t, const Board& placed) {
    if constexpr (requires { Sink::admits(D, t, placed); })
        return Sink::admits(D, t, placed);
    else
        return true;
}

// One step down for table's piece: search() between enter and leave, where the sink admits
// placed. The search by the first empty position writes the same out in place: through this,
// the benchmark programs' instructions came out otherwise.
template <Direction D, typename Sink, typename Table, typename Board, typename Search>
[[gnu::always_inline]] inline void descend(const Table& t, const Board& placed, Search&& search) {
    if (!admitted<D, Sink>(t, placed)) return;
    Sink::enter(D, t, placed);
    search();
    Sink::leave();
}

template <SolutionCounter& Counter>
struct CountInto {
    static void solution() { ++Counter.value; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// A sink that only counts may remember the completions of late-stage states as well:
//   memo()                              the thread's CompletionMemo (search/completion_memo.h);
//   counted()                           the packings reported so far;
//   add(n)                              n more packings are complete.
// Its search looks each late-stage state up before it searches it. A sink that records the
// pieces, or counts the packings that a rotation keeps, must see every packing, and has none.
template <typename Sink>
inline constexpr bool remembers_completions = requires { Sink::memo(); };

} // namespace cubepack
