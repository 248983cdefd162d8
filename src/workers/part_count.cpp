// Counting one part, and this thread's memo made ready for its job.
#include "workers/part_count.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "errors/fatal_error.h"
#include "workers/count_sinks.h"
#include "workers/part_search.h"
#include "workers/worker.h"

namespace cubepack {

namespace {

// Makes this thread's memo the plan's: the same job's states are kept from part to part;
// another job's are cleared, since its node addresses and layout mean other states.
void ready_memo(const MemoPlan& plan) {
    WorkerMemo& m = ThisWorker.memo;
    if (!m.job.begin(plan.job)) return;
    if (m.slots != plan.slots) {
        delete[] std::exchange(m.table, nullptr);
        m.slots = 0;
        try {
            m.table = std::make_unique<CompletionEntry[]>(plan.slots).release();
        } catch (const std::bad_alloc&) {
            fatal_error("cannot allocate the memo of late-stage completions (" +
                        std::to_string(plan.slots * sizeof(CompletionEntry) >> 20) + " MiB)");
        }
        m.slots = plan.slots;
    } else {
        std::fill_n(m.table, m.slots, CompletionEntry{});
    }
    m.memo = CompletionMemo{m.table, m.slots - 1, plan.layout};
}

} // namespace

std::uint64_t count_part(const WorkPart& part, const MemoPlan& memo) {
    Worker& w = ThisWorker;
    const std::uint64_t before = w.tally.packings;
    if (memo.job == 0) {
        search_part<CountInTally>(part);
    } else {
        ready_memo(memo);
        if (w.memo.job.declined) {
            search_part<CountInTally>(part);
        } else {
            search_part<CountInTallyRemembering>(part);
            const std::uint64_t lookups = w.memo.memo.hits + w.memo.memo.misses;
            w.memo.job.declined =
                lookups >= MemoTrialLookups && w.memo.memo.hits * MemoMinHitShare < lookups;
        }
    }
    return w.tally.packings - before;
}

} // namespace cubepack
