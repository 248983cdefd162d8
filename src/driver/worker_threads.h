// The two-worker search phase of the threaded program.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "search/work_list.h"
#include "threads/thread_start.h"

namespace cubepack {

// What both workers share: the queue, the one lock that guards its cursor, the start node,
// and the flag that tells a worker to take no further item.
struct WorkerShared {
    WorkQueue& queue;
    std::mutex& lock;
    PieceSetNode start;
    std::atomic<bool> stop{false};
};

// What one worker reports besides its counter: how many items it ran.
struct WorkerStats {
    std::uint32_t items = 0;
};

// Contract: runs the queue to its end in worker A and worker B, started through starter in
// that order and joined in that order, and returns the sum of their counters modulo 2^32.
// Two workers are what the program promises (threads/thread_start.h): when worker B cannot
// be started, worker A takes no item after the one it is on, is joined, and the failure is
// thrown, the system's refusal as a WorkerStartError; so is a failure to start worker A,
// after which B is not tried.
std::uint32_t run_thread_phase(WorkQueue& queue, PieceSetNode start, WorkerStats* stats_a = nullptr,
                               WorkerStats* stats_b = nullptr,
                               ThreadStarter starter = start_system_thread);

// The search phase of the threaded program, in the shape the driver expects.
std::uint32_t run_two_worker_phase(WorkQueue& queue, PieceSetNode start);

} // namespace cubepack
