// Two workers that take items from the shared queue on demand.
#include "driver/worker_threads.h"

#include <exception>

namespace cubepack {
namespace {

// The lock is held only while the cursor entry is read and the cursor moved; the item is
// used after release, since the list no longer changes. Once stop is set the worker sees
// an empty item, as at the end of the list, and its result is not reported.
//
// This file's code begins here, on a cache line, and the workers' loops and the search's
// instantiations follow it, each where tools/hot-code.txt records it in its 64-byte line:
// so where they lie does not hang on the size of the code linked before this file, which
// holds the thread-start code's cold paths (threads/thread_start.cpp, run_thread_phase).
[[gnu::aligned(64)]] CellSet take_shared_item(WorkerShared& shared) {
    if (shared.stop.load(std::memory_order_relaxed)) return CellSet{};
    const std::lock_guard<std::mutex> guard(shared.lock);
    return take_next_item(shared.queue);
}

// Each worker has its own instantiation of the searches, bound to its own counter, so the
// search increments a plain integer with no lock and no atomic.
template <SolutionCounter& Counter>
void worker_main(WorkerShared& shared, WorkerStats& stats) {
    for (CellSet item = take_shared_item(shared); !item.empty(); item = take_shared_item(shared)) {
        search_work_item<Counter>(shared.start, item);
        ++stats.items;
    }
}

} // namespace

// Run once a program, and placed with the cold code ahead of all the rest: were it here, the
// workers' loops, which its lambdas become and which follow it, would move in their cache
// lines with every change to the way it starts the threads.
[[gnu::section(".text.unlikely.run_thread_phase")]] std::uint32_t run_thread_phase(
    WorkQueue& queue, PieceSetNode start, WorkerStats* stats_a, WorkerStats* stats_b,
    ThreadStarter starter) {
    std::mutex lock;
    WorkerShared shared{queue, lock, start};
    WorkerStats local_a;
    WorkerStats local_b;
    WorkerStats& a_stats = stats_a != nullptr ? *stats_a : local_a;
    WorkerStats& b_stats = stats_b != nullptr ? *stats_b : local_b;
    a_stats = {};
    b_stats = {};
    WorkerACounter.value = 0;
    WorkerBCounter.value = 0;

    ThreadGroup workers(starter);
    workers.start([&] { worker_main<WorkerACounter>(shared, a_stats); });
    // Without B the run fails whatever A finds, so A stops at its next item rather than
    // search the rest of the list alone. B is not tried once A has failed to start.
    if (!workers.start([&] { worker_main<WorkerBCounter>(shared, b_stats); }))
        shared.stop.store(true, std::memory_order_relaxed);
    workers.join();
    if (workers.failure()) std::rethrow_exception(workers.failure());
    return WorkerACounter.value + WorkerBCounter.value; // unsigned: wraps modulo 2^32
}

std::uint32_t run_two_worker_phase(WorkQueue& queue, PieceSetNode start) {
    return run_thread_phase(queue, start);
}

} // namespace cubepack
