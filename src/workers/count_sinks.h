// The sinks of the searches that only count: each thread's tally, and its memo of late stages.
#pragma once

#include <cstdint>

#include "search/completion_memo.h"
#include "search/directed_search.h"
#include "search/solution_counter.h"

namespace cubepack {

// Each thread's own tally of packings. It lives in the thread's own storage, so no two
// workers ever write one cache line, and the search touches it only when a packing is done.
struct alignas(CacheLine) ThreadTally {
    std::uint64_t packings = 0;
};
inline thread_local ThreadTally Tally;

struct CountInTally {
    static void solution() { ++Tally.packings; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// Each thread's memo of late-stage completions (search/completion_memo.h), for the counts
// that report nothing but the number: its storage is the thread's own as well, allocated
// or cleared before the thread's first part of each job that has one (count_part).
inline thread_local CompletionMemo Memo;

struct CountInTallyRemembering : CountInTally {
    static CompletionMemo& memo() { return Memo; }
    static std::uint64_t counted() { return Tally.packings; }
    static void add(std::uint64_t n) { Tally.packings += n; }
};

} // namespace cubepack
