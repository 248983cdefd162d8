// The split's tasks on several threads: the boards left to other splitters (split_seeds.cpp).
// Included by the split's own sources only. Its functions lie in an anonymous namespace,
// so that each source has its own copies: the compiler then sees every call of them and
// inlines the probes' steps as it does within one file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "split/splitter.h"
#include "threads/thread_start.h"

namespace cubepack {
namespace {

// The boards of a split on several threads, each split by a splitter of its own: first the
// items, then the boards they leave (Splitter::defer). A task's steps begin with copies of
// the steps from its item down to its board, so that each task numbers its steps alone; its
// parts, and those of the tasks it leaves, go where its item's split would have put them.
struct SplitTask {
    WorkPart part; // the board's node and board set, as a seed's
    std::uint64_t effort = 0;
    bool forced = true;
    Splitter split;
};
struct SplitQueue {
    explicit SplitQueue(ThreadStarter starter = start_system_thread) : helpers(starter) {}

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SplitTask> tasks; // never moved: each task's splitter is written in place
    std::size_t next = 0;        // the first task not taken
    std::size_t running = 0;
    // A task may leave boards to others while fewer than this many wait.
    std::size_t wanted = 0;
    // The threads, started as tasks come while none waits for one: a job of few parts
    // starts none (a thread costs as much as a tiny job).
    std::function<void()> work;
    std::size_t threads = 1; // the caller's among them
    std::size_t limit = 1;
    std::size_t idle = 0;
    ThreadGroup helpers; // joined once every task is done (split_seeds)

    std::size_t add(SplitTask task) {
        const std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        if (idle > 0)
            changed.notify_one();
        else if (threads < limit)
            start_helper();
        return tasks.size() - 1;
    }
    // One more thread, under the lock. The parts are the same on any number of threads, so
    // where one cannot be started the split goes on with the threads it has, which changes
    // nothing but the time (threads/thread_start.h), and tries no other.
    void start_helper() {
        if (helpers.start(work))
            ++threads;
        else
            limit = threads;
    }
    // The next task, and whether it may leave boards to others; nullptr once every task is
    // done and none is left.
    SplitTask* take(bool& may_defer) {
        std::unique_lock lock(mutex);
        ++idle;
        changed.wait(lock, [this] { return next < tasks.size() || running == 0; });
        --idle;
        if (next == tasks.size()) return nullptr;
        ++running;
        may_defer = tasks.size() - next < wanted;
        return &tasks[next++];
    }
    void done() {
        const std::lock_guard lock(mutex);
        if (--running == 0 && next == tasks.size()) changed.notify_all();
    }
};

template <typename Node>
void Splitter::defer(WorkPart part, Node node, const BoardOf<Node>& board, std::uint64_t effort,
                     bool forced) {
    using Board = BoardOf<Node>;
    if constexpr (std::is_same_v<Node, BasicPieceSetNode<Board>>) part.node = node;
    part.board = BoardTraits<Board>::mask(board);
    SplitTask task;
    std::vector<SplitStep> path;
    part.steps = steps.data();
    for_each_step(part, [&path](const SplitStep& step) { path.push_back(step); });
    for (std::size_t i = 0; i < path.size(); ++i) {
        SplitStep step = path[path.size() - 1 - i];
        step.before = static_cast<std::int32_t>(i) - 1;
        task.split.steps.push_back(step);
    }
    part.last_step = static_cast<std::int32_t>(path.size()) - 1;
    task.part = part;
    task.effort = effort;
    task.forced = forced;
    deferred.push_back({parts.size(), queue->add(std::move(task))});
}

} // namespace
} // namespace cubepack
