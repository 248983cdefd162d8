// The affinity mask, read with sched_getaffinity.
#include "cli/cpu_affinity.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace cubepack::cli {

int available_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // The call fails only on a kernel without affinity support: fall back to the total.
    return static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
}

} // namespace cubepack::cli
