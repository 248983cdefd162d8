// Counting one part, and this thread's memo made ready for its job.
#include "workers/part_count.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "errors/fatal_error.h"
#include "workers/count_sinks.h"
#include "workers/part_search.h"

namespace cubepack {

namespace {

// The storage behind this thread's Memo, the job it holds the states of, and whether the
// thread has found that the memo does not pay for that job (MemoMinHitShare).
thread_local std::unique_ptr<CompletionEntry[]> MemoStorage;
thread_local std::size_t MemoSlots = 0;
thread_local std::uint64_t MemoJob = 0;
thread_local bool MemoDeclined = false;

// Makes this thread's memo the plan's: the same job's states are kept from part to part;
// another job's are cleared, since its node addresses and layout mean other states.
void ready_memo(const MemoPlan& plan) {
    if (MemoJob == plan.job) return;
    if (MemoSlots != plan.slots) {
        MemoStorage.reset();
        MemoSlots = 0;
        try {
            MemoStorage = std::make_unique<CompletionEntry[]>(plan.slots);
        } catch (const std::bad_alloc&) {
            fatal_error("cannot allocate the memo of late-stage completions (" +
                        std::to_string(plan.slots * sizeof(CompletionEntry) >> 20) + " MiB)");
        }
        MemoSlots = plan.slots;
    } else {
        std::fill_n(MemoStorage.get(), MemoSlots, CompletionEntry{});
    }
    MemoJob = plan.job;
    MemoDeclined = false;
    Memo = CompletionMemo{MemoStorage.get(), MemoSlots - 1, plan.layout};
}

} // namespace

std::uint64_t count_part(const WorkPart& part, const MemoPlan& memo) {
    const std::uint64_t before = Tally.packings;
    if (memo.job == 0) {
        search_part<CountInTally>(part);
    } else {
        ready_memo(memo);
        if (MemoDeclined) {
            search_part<CountInTally>(part);
        } else {
            search_part<CountInTallyRemembering>(part);
            const std::uint64_t lookups = Memo.hits + Memo.misses;
            MemoDeclined = lookups >= MemoTrialLookups && Memo.hits * MemoMinHitShare < lookups;
        }
    }
    return Tally.packings - before;
}

} // namespace cubepack
