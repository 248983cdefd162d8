// N workers that take parts from one shared queue as soon as they are free.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "search/solution_counter.h"
#include "threads/thread_start.h"

namespace cubepack {

// What one worker did. Each worker writes only its own record, and the records are a cache
// line apart, so the workers never share a line.
struct alignas(CacheLine) WorkerReport {
    std::uint64_t parts = 0;
    std::uint64_t packings = 0;
    double busy_seconds = 0.0;     // time spent in its parts
    double finished_seconds = 0.0; // from the start of the pool to this worker's end
};

struct PoolProgress {
    std::uint64_t parts_done = 0;
    std::uint64_t parts_total = 0;
    std::uint64_t packings = 0;
    // The estimated work of the parts done and of all the pool's parts (PoolOptions::weights;
    // without weights, each part weighs one), and the time since the pool started.
    std::uint64_t work_done = 0;
    std::uint64_t work_total = 0;
    double seconds = 0.0;
};

struct PoolResult {
    std::vector<std::uint64_t> part_packings; // by part number
    std::vector<WorkerReport> workers;
    std::uint64_t total = 0;
};

// Runs one part, given by its number, and returns the packings it found.
using PartTask = std::function<std::uint64_t(std::uint32_t part)>;
// Called in the calling thread about every tick while the workers run.
using ProgressTick = std::function<void(const PoolProgress&)>;

struct PoolOptions {
    int workers = 1;
    ProgressTick tick;                         // none: the calling thread only waits
    std::chrono::milliseconds tick_every{100}; // at most ten updates a second
    // Each part's estimated work, by part number, for the progress the ticks see; empty:
    // every part weighs one. Must outlive the run.
    std::span<const std::uint64_t> weights;
    ThreadStarter starter = start_system_thread; // a test's own, to refuse a start
};

// Contract: runs task once for every part number in order (a permutation of 0..part_count-1),
// handed out in that order, and returns every part's count. The queue is an atomic cursor:
// no lock is taken per part. If a task throws, or a worker cannot be started, the workers
// stop at their next part and the first failure is rethrown here once all have ended (the
// system's refusal of a thread as a WorkerStartError, threads/thread_start.h).
PoolResult run_pool(std::span<const std::uint32_t> order, std::size_t part_count,
                    const PartTask& task, const PoolOptions& options);

} // namespace cubepack
