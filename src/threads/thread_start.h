// Starting threads: the one way the engine starts a thread, and what follows when it cannot.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace cubepack {

// A thread that the system refused to start; what() reads "cannot start worker thread:
// <reason>" and code() is the system's own error.
//
// The policy for a thread that cannot start, which every thread of the engine follows (the
// threaded benchmark program's two workers, the part pool's workers, the split's helpers):
// - The system's refusal, the std::system_error that std::thread throws when it has no
//   thread to give, becomes a WorkerStartError. Any other failure to start one, such as
//   std::bad_alloc, keeps its own type.
// - A ThreadGroup whose start fails tries no further start, since what stopped one would
//   stop the next. It keeps the failure rather than throw it, the threads it did start run
//   on, and it joins every one of them in the order they started, so no thread is left
//   unjoined and no failed start ends the program from inside the group.
// - The group's owner says which of two things the failure means. Where the outcome is the
//   same on any number of threads and no one is told the number, it goes on with the threads
//   that started (the split, whose parts are the same on any number). Where the number was
//   promised, it stops the started threads at their next step, joins them and throws the
//   failure (the benchmark program's two workers; a count's pool, whose report and journal
//   give the workers asked for).
//
// It is not a std::system_error, so that a handler of the system's errors (cubepack's reads
// EAGAIN as memory run out) does not take it for one: its message says what failed. Every
// member is inline, so that a program that only catches it links none of this room's code.
class WorkerStartError : public std::runtime_error {
public:
    explicit WorkerStartError(std::error_code code)
        : std::runtime_error("cannot start worker thread: " + code.message()), code_(code) {}

    [[nodiscard]] std::error_code code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// Starts a thread running body, or throws std::system_error as std::thread does when the
// system refuses one. Every thread starts through start_system_thread but where a test puts
// a starter that refuses, to see what the caller does then.
using ThreadStarter = std::thread (*)(std::function<void()> body);

inline std::thread start_system_thread(std::function<void()> body) {
    return std::thread(std::move(body));
}

// Contract: starts a thread running body through starter; the system's refusal is thrown as
// a WorkerStartError, any other failure as it came.
std::thread start_thread(std::function<void()> body, ThreadStarter starter = start_system_thread);

// Threads started one at a time, as their owner wants them, and joined together.
class ThreadGroup {
public:
    explicit ThreadGroup(ThreadStarter starter = start_system_thread) : starter_(starter) {}
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup(); // joins

    // Starts a thread running body (start_thread), unless a start of the group's failed
    // before, and returns whether it started. A failure is kept (failure()), not thrown.
    bool start(std::function<void()> body);
    // Joins every thread started and not yet joined, in the order they started.
    void join();

    // How many threads the group has started.
    [[nodiscard]] std::size_t started() const { return threads_.size(); }
    // Why the group stopped starting threads (a WorkerStartError for the system's refusal),
    // or null while every start has succeeded.
    [[nodiscard]] std::exception_ptr failure() const { return failure_; }

private:
    ThreadStarter starter_;
    std::vector<std::thread> threads_;
    std::exception_ptr failure_;
};

} // namespace cubepack
