// Starting threads: the system's refusal as a WorkerStartError, and a group that stops at it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "threads/thread_start.h"

namespace cubepack {
namespace {

const std::error_code NoThread = std::make_error_code(std::errc::resource_unavailable_try_again);

// A starter that refuses its FailingCall-th call (counting from 1) the way the system does,
// or with std::bad_alloc where OutOfMemory is set, and starts a real thread otherwise.
int StarterCalls = 0;
int FailingCall = 0;
bool OutOfMemory = false;

std::thread start_unless_failing_call(std::function<void()> body) {
    if (++StarterCalls == FailingCall) {
        if (OutOfMemory) throw std::bad_alloc();
        throw std::system_error(NoThread, "no thread for this test");
    }
    return std::thread(std::move(body));
}

void refuse_from(int call, bool out_of_memory = false) {
    StarterCalls = 0;
    FailingCall = call;
    OutOfMemory = out_of_memory;
}

// The message names what failed and the system's reason, not the starter's own words, and
// the code is the system's: cubepack_mt prints it as it is.
TEST(StartThreadTest, TheSystemsRefusalIsAWorkerStartError) {
    refuse_from(1);
    try {
        start_thread([] {}, start_unless_failing_call);
        FAIL() << "the refusal was swallowed";
    } catch (const WorkerStartError& e) {
        EXPECT_EQ(e.code(), NoThread);
        EXPECT_EQ(std::string(e.what()), "cannot start worker thread: " + NoThread.message());
    }
    // Not a std::system_error: cubepack reads EAGAIN from one as memory run out.
    refuse_from(1);
    EXPECT_THROW(
        {
            try {
                start_thread([] {}, start_unless_failing_call);
            } catch (const std::system_error&) {
                ADD_FAILURE() << "caught as a std::system_error";
            }
        },
        WorkerStartError);
    refuse_from(1, true);
    EXPECT_THROW(start_thread([] {}, start_unless_failing_call), std::bad_alloc);
}

TEST(StartThreadTest, AStartedThreadRunsItsBody) {
    std::atomic<int> ran{0};
    std::thread t = start_thread([&ran] { ++ran; });
    t.join();
    EXPECT_EQ(ran.load(), 1);
}

struct GroupCase {
    const char* name;
    int failing_call; // 0: none fails
    bool out_of_memory;
    std::size_t started;
};

void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.name;
}

class ThreadGroupTest : public ::testing::TestWithParam<GroupCase> {};

// Five starts asked for: the group starts threads up to the first failure and tries none
// after it; every thread it started has run once it is joined, and the failure is kept
// with its own type.
TEST_P(ThreadGroupTest, StartsUpToTheFirstFailureAndJoinsWhatStarted) {
    const GroupCase& c = GetParam();
    refuse_from(c.failing_call, c.out_of_memory);
    std::atomic<int> ran{0};
    ThreadGroup group(start_unless_failing_call);
    std::size_t said_started = 0;
    for (int i = 0; i < 5; ++i) said_started += group.start([&ran] { ++ran; }) ? 1 : 0;
    EXPECT_EQ(group.started(), c.started);
    EXPECT_EQ(said_started, c.started);
    EXPECT_EQ(StarterCalls, c.failing_call == 0 ? 5 : c.failing_call)
        << "no start is tried after a failed one";
    group.join();
    EXPECT_EQ(ran.load(), static_cast<int>(c.started));
    if (c.failing_call == 0) {
        EXPECT_FALSE(group.failure());
        return;
    }
    ASSERT_TRUE(group.failure());
    if (c.out_of_memory) {
        EXPECT_THROW(std::rethrow_exception(group.failure()), std::bad_alloc);
    } else {
        EXPECT_THROW(std::rethrow_exception(group.failure()), WorkerStartError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadGroupTest,
    ::testing::Values(GroupCase{"NoneFails", 0, false, 5}, GroupCase{"FirstRefused", 1, false, 0},
                      GroupCase{"ThirdRefused", 3, false, 2},
                      GroupCase{"LastRefused", 5, false, 4},
                      GroupCase{"SecondOutOfMemory", 2, true, 1}),
    [](const ::testing::TestParamInfo<GroupCase>& param) { return std::string(param.param.name); });

// The destructor joins: a group that goes out of scope leaves no thread unjoined (an
// unjoined std::thread would end the process), and a second join finds nothing to do.
TEST(ThreadGroupJoinTest, TheDestructorAndASecondJoinAreSafe) {
    std::atomic<int> ran{0};
    {
        ThreadGroup group;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(group.start([&ran] { ++ran; }));
        group.join();
        group.join();
        ASSERT_TRUE(group.start([&ran] { ++ran; })) << "a joined group may start more";
    }
    EXPECT_EQ(ran.load(), 4);
}

} // namespace
} // namespace cubepack
