// Two workers that take items from the shared queue on demand.
#include "driver/worker_threads.h"

namespace cubepack {
namespace {

// The lock is held only while the cursor entry is read and the cursor moved; the item is
// used after release, since the list no longer changes. Once stop is set the worker sees
// an empty item, as at the end of the list, and its result is not reported.
CellSet take_shared_item(WorkerShared& shared) {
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

// Called inside a handler: the system's refusal becomes a WorkerStartError that says what
// failed; anything else goes on unchanged.
[[noreturn]] void rethrow_start_failure() {
    try {
        throw;
    } catch (const std::system_error& e) {
        throw WorkerStartError(e.code());
    }
}

} // namespace

std::thread start_std_thread(std::function<void()> body) {
    return std::thread(std::move(body));
}

std::uint32_t run_thread_phase(WorkQueue& queue, PieceSetNode start, WorkerStats* stats_a,
                               WorkerStats* stats_b, ThreadStarter starter) {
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

    std::thread worker_a;
    try {
        worker_a = starter([&] { worker_main<WorkerACounter>(shared, a_stats); });
    } catch (...) {
        rethrow_start_failure();
    }
    std::thread worker_b;
    try {
        worker_b = starter([&] { worker_main<WorkerBCounter>(shared, b_stats); });
    } catch (...) {
        // Without B the run fails whatever A finds, so A stops at its next item rather
        // than search the rest of the list alone; an unjoined A would end the process.
        shared.stop.store(true, std::memory_order_relaxed);
        worker_a.join();
        rethrow_start_failure();
    }
    worker_a.join();
    worker_b.join();
    return WorkerACounter.value + WorkerBCounter.value; // unsigned: wraps modulo 2^32
}

std::uint32_t run_two_worker_phase(WorkQueue& queue, PieceSetNode start) {
    return run_thread_phase(queue, start);
}

} // namespace cubepack
