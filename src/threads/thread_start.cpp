// Starting a thread, and the group that starts no more after a failed start.
#include "threads/thread_start.h"

#include <utility>

namespace cubepack {

std::thread start_thread(std::function<void()> body, ThreadStarter starter) {
    try {
        return starter(std::move(body));
    } catch (const std::system_error& e) {
        throw WorkerStartError(e.code());
    }
}

bool ThreadGroup::start(std::function<void()> body) {
    if (failure_) return false;
    try {
        // Room first: a thread once started must have its place, to be joined from.
        if (threads_.size() == threads_.capacity()) threads_.reserve(2 * threads_.size() + 2);
        threads_.push_back(start_thread(std::move(body), starter_));
    } catch (...) {
        failure_ = std::current_exception();
        return false;
    }
    return true;
}

ThreadGroup::~ThreadGroup() {
    join();
}

void ThreadGroup::join() {
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

} // namespace cubepack
