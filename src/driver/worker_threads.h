// The two-worker search phase of the threaded program.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "search/work_list.h"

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

// Starts a thread running body(); the threaded program uses std::thread, tests substitute
// a starter that fails.
using ThreadStarter = std::thread (*)(std::function<void()> body);

std::thread start_std_thread(std::function<void()> body);

// A worker thread that could not be started; what() reads
// "cannot start worker thread: <reason>" and code() is the system's own error.
struct WorkerStartError : std::system_error {
    explicit WorkerStartError(std::error_code code)
        : std::system_error(code, "cannot start worker thread") {}
};

// Contract: runs the queue to its end in worker A and worker B, started in that order and
// joined in that order, and returns the sum of their counters modulo 2^32. When worker B
// cannot be started, worker A takes no item after the one it is on, is joined, and the
// failure is thrown as a WorkerStartError; so is a failure to start worker A.
std::uint32_t run_thread_phase(WorkQueue& queue, PieceSetNode start, WorkerStats* stats_a = nullptr,
                               WorkerStats* stats_b = nullptr,
                               ThreadStarter starter = start_std_thread);

// The search phase of the threaded program, in the shape the driver expects.
std::uint32_t run_two_worker_phase(WorkQueue& queue, PieceSetNode start);

} // namespace cubepack
