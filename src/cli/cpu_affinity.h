// The number of CPUs this process may run on.
#pragma once

namespace cubepack::cli {

// The CPUs in this process's affinity mask (so `taskset` is respected), at least 1.
int available_cpus();

} // namespace cubepack::cli
