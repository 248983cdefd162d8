// The sinks of the searches that only count: into the worker's tally, and through its memo.
#pragma once

#include <cstdint>

#include "search/completion_memo.h"
#include "search/directed_search.h"
#include "workers/worker.h"

namespace cubepack {

struct CountInTally {
    static void solution() { ++ThisWorker.tally.packings; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// Through the worker's memo of late stages, made ready for the part's job (count_part).
struct CountInTallyRemembering : CountInTally {
    static CompletionMemo& memo() { return ThisWorker.memo.memo; }
    static std::uint64_t counted() { return ThisWorker.tally.packings; }
    static void add(std::uint64_t n) { ThisWorker.tally.packings += n; }
};

} // namespace cubepack
