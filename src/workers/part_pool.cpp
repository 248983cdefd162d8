// The shared queue, the workers and the calling thread's wait.
#include "workers/part_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "threads/thread_start.h"
#include "workers/worker.h"

namespace cubepack {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct PoolState {
    std::span<const std::uint32_t> order;
    const PartTask& task;
    std::vector<std::uint64_t>& part_packings;
    Clock::time_point started;

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> parts_done{0};
    std::atomic<std::uint64_t> packings{0};
    std::span<const std::uint64_t> weights;
    std::atomic<std::uint64_t> work_done{0};

    std::mutex lock; // guards what follows: touched once per worker, never per part
    std::condition_variable all_done;
    int finished = 0;
    std::exception_ptr failure;

    PoolState(std::span<const std::uint32_t> o, const PartTask& t, std::vector<std::uint64_t>& p)
        : order(o), task(t), part_packings(p), started(Clock::now()) {}

    void fail(std::exception_ptr e) {
        const std::lock_guard<std::mutex> guard(lock);
        if (!failure) failure = e;
        stop = true;
    }
};

void worker_main(PoolState& state, WorkerReport& report) {
    try {
        while (!state.stop.load(std::memory_order_relaxed)) {
            const std::size_t slot = state.next.fetch_add(1, std::memory_order_relaxed);
            if (slot >= state.order.size()) break;
            const std::uint32_t part = state.order[slot];
            const Clock::time_point begin = Clock::now();
            const std::uint64_t found = state.task(part);
            report.busy_seconds += seconds_between(begin, Clock::now());
            state.part_packings[part] = found; // each part has one writer
            ++report.parts;
            report.packings += found;
            state.packings.fetch_add(found, std::memory_order_relaxed);
            state.parts_done.fetch_add(1, std::memory_order_relaxed);
            state.work_done.fetch_add(state.weights.empty() ? 1 : state.weights[part],
                                      std::memory_order_relaxed);
        }
    } catch (...) {
        state.fail(std::current_exception());
    }
    report.finished_seconds = seconds_between(state.started, Clock::now());
    const std::lock_guard<std::mutex> guard(state.lock);
    ++state.finished;
    state.all_done.notify_one();
}

} // namespace

PoolResult run_pool(std::span<const std::uint32_t> order, std::size_t part_count,
                    const PartTask& task, const PoolOptions& options) {
    PoolResult result;
    result.part_packings.assign(part_count, 0);
    result.workers.resize(static_cast<std::size_t>(options.workers));
    PoolState state(order, task, result.part_packings);
    state.weights = options.weights;
    std::uint64_t work_total = 0;
    for (const std::uint32_t part : order)
        work_total += state.weights.empty() ? 1 : state.weights[part];

    // A worker beyond the parts would find the queue empty, and starting a thread costs as
    // much as a whole tiny puzzle: only as many workers start as there are parts, the others
    // keep their empty reports. Without a tick the calling thread would only wait, so it runs
    // the last worker itself.
    const std::size_t running = std::min(result.workers.size(), order.size());
    const bool caller_works = !options.tick && running > 0;
    const std::size_t threads_wanted = caller_works ? running - 1 : running;
    // The workers asked for are what the count reports and journals, so a worker that cannot
    // start fails the run (threads/thread_start.h): the others stop at their next part.
    ThreadGroup threads(options.starter);
    for (std::size_t w = 0; w < threads_wanted; ++w) {
        WorkerReport& report = result.workers[w];
        // A Worker owns nothing that ends with its thread, so the thread gives back its
        // memory itself (workers/worker.h).
        const auto body = [&state, &report] {
            worker_main(state, report);
            ThisWorker.release();
        };
        if (!threads.start(body)) {
            state.fail(threads.failure());
            break;
        }
    }
    const auto started = static_cast<int>(threads.started());

    if (options.tick) {
        std::unique_lock<std::mutex> guard(state.lock);
        while (!state.all_done.wait_for(guard, options.tick_every,
                                        [&] { return state.finished == started; })) {
            guard.unlock();
            options.tick({state.parts_done.load(std::memory_order_relaxed), order.size(),
                          state.packings.load(std::memory_order_relaxed),
                          state.work_done.load(std::memory_order_relaxed), work_total,
                          seconds_between(state.started, Clock::now())});
            guard.lock();
        }
    }
    if (caller_works)
        worker_main(state, result.workers[threads_wanted]); // stops at once after a failed start
    threads.join();

    if (state.failure) std::rethrow_exception(state.failure);
    for (const std::uint64_t n : result.part_packings) result.total += n;
    return result;
}

} // namespace cubepack
