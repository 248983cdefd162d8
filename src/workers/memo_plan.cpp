// The memo plan of a job.
#include "workers/memo_plan.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "split/saturating.h"

namespace cubepack {

// Sums the parts' estimated efforts and numbers the job only once both tests pass; an early return
// leaves job 0, which count_part takes as the plain search.
MemoPlan memo_plan(std::span<const WorkPart> parts,
                   const std::array<std::uint16_t, MaxCountedTypes>* start_copies,
                   std::size_t types) {
    MemoPlan plan;
    std::uint64_t effort = 0;
    for (const WorkPart& p : parts) effort = saturating_add(effort, p.effort);
    if (effort < MinMemoEffort) return plan;
    if (start_copies != nullptr) {
        plan.layout = completion_layout(*start_copies, types);
        if (!plan.layout.fits) return plan;
    }
    // An effort of 100000 gives 12500, rounded down to 8192 slots; both bounds are powers of two,
    // so the result always is.
    plan.slots = std::clamp<std::size_t>(std::bit_floor(effort / 8), MinMemoSlots, MaxMemoSlots);
    plan.job = new_memo_job();
    return plan;
}

std::uint64_t new_memo_job() {
    static std::atomic<std::uint64_t> last{0};
    // Raised before it is returned, so the first job gets 1 and 0 stays free to mean no memo.
    return ++last;
}

} // namespace cubepack
