// Counting one part in this thread, through its memo where the job keeps one.
#pragma once

#include <cstdint>

#include "split/work_part.h"
#include "workers/memo_plan.h"

namespace cubepack {

// The packings of one part, counted in this thread's tally; with a memo plan, through the
// thread's memo, made ready for the plan's job first.
std::uint64_t count_part(const WorkPart& part, const MemoPlan& memo = {});

} // namespace cubepack
