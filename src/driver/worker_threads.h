// The two-worker search phase of the threaded program.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "driver/work_list.h"

namespace cubepack {

// What both workers share: the queue, the one lock that guards its cursor, the start node.
struct WorkerShared {
    WorkQueue& queue;
    std::mutex& lock;
    PieceSetNode start;
};

// What one worker reports besides its counter: how many items it ran.
struct WorkerStats {
    std::uint32_t items = 0;
};

// Starts a thread running body(); the threaded program uses std::thread, tests substitute
// a starter that fails.
using ThreadStarter = std::thread (*)(std::function<void()> body);

std::thread start_std_thread(std::function<void()> body);

// Contract: runs the queue to its end in worker A and worker B, started in that order and
// joined in that order, and returns the sum of their counters modulo 2^32. When a worker
// cannot be started, waits for the one already running and rethrows the failure.
std::uint32_t run_thread_phase(WorkQueue& queue, PieceSetNode start, WorkerStats* stats_a = nullptr,
                               WorkerStats* stats_b = nullptr,
                               ThreadStarter starter = start_std_thread);

// The search phase of the threaded program, in the shape the driver expects.
std::uint32_t run_two_worker_phase(WorkQueue& queue, PieceSetNode start);

} // namespace cubepack
