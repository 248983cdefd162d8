// The split into parts, the shared-queue pool and the recording search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/cpu_affinity.h"
#include "job/job_estimate.h"
#include "job/packing_job.h"
#include "recording/packing_recorder.h"
#include "search/work_list.h"
#include "split/split_queue.h"
#include "test_support.h"
#include "workers/part_count.h"
#include "workers/worker.h"

namespace cubepack {
namespace {

using test::ItemPackings;

inline SolutionCounter ItemCounter;

// The built-in job's cells, on its one-word board.
CellSet cells_of(const BoardMask& m) {
    return BoardTraits<CellSet>::from_mask(m);
}

PoolOptions on_workers(int workers) {
    PoolOptions options;
    options.workers = workers;
    return options;
}

// The built tables and the parts of every item, shared by the suite.
class WorkPartsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        JobScope scope;
        scope.split_threads = 4; // the parts of one thread, sooner
        job = prepare_job(scope);
    }
    static void TearDownTestSuite() { job = {}; }

    static std::vector<const WorkPart*> parts_of(std::uint32_t item) {
        std::vector<const WorkPart*> out;
        for (const WorkPart& p : job.plan.parts)
            if (p.item == item) out.push_back(&p);
        return out;
    }
    // The cheapest item searched in the given direction.
    static std::uint32_t cheapest_item(Direction d) {
        std::uint32_t best = 0;
        bool found = false;
        for (std::uint32_t i = 0; i < ItemPackings.size(); ++i)
            if (direction_of(cells_of(job.plan.list[i])) == d &&
                (!found || ItemPackings[i] < ItemPackings[best])) {
                best = i;
                found = true;
            }
        return best;
    }

    static inline PackingJob job;
};

TEST_F(WorkPartsTest, PartsAreInListOrderAndCarryTheirItemsDirection) {
    ASSERT_GT(job.plan.parts.size(), 40U * 100);
    for (std::size_t i = 1; i < job.plan.parts.size(); ++i)
        ASSERT_LE(job.plan.parts[i - 1].item, job.plan.parts[i].item);
    EXPECT_EQ(job.plan.parts.back().item, 39U);
    for (const WorkPart& p : job.plan.parts) {
        ASSERT_EQ(p.direction, direction_of(cells_of(job.plan.list[p.item])));
        // The part's board is the item plus its steps' cells, which do not overlap; the
        // cells past the box are full from the start.
        CellSet cells = cells_of(job.plan.list[p.item]);
        int covered = std::popcount(cells.bits());
        int steps = 0;
        for_each_step(p, [&](const SplitStep& step) {
            cells = cells | cells_of(step.cells);
            covered += step.cells.count();
            ++steps;
        });
        ASSERT_EQ(steps, p.step_count);
        ASSERT_EQ(std::popcount(cells.bits()), covered);
        ASSERT_EQ(unshifted_cells(p.direction, cells_of(p.board), p.shift) & FullBox, cells);
    }
}

// The parts of an item are its search's subtrees: their counts add up to the item's count,
// in both directions, split coarsely and as finely as the split goes.
TEST_F(WorkPartsTest, PartsOfAnItemAddUpToTheItem) {
    CUBEPACK_ONE_THREAD_TEST();
    for (const Direction d : {Direction::Ascending, Direction::Descending}) {
        const std::uint32_t item = cheapest_item(d);
        ItemCounter.value = 0;
        search_work_item<ItemCounter>(std::get<PieceSetNode>(job.plan.start),
                                      cells_of(job.plan.list[item]));
        ASSERT_EQ(ItemCounter.value, ItemPackings[item]);
        for (const SplitRule rule :
             {SplitRule{.parts = 50}, SplitRule{.parts = 5'000, .min_work = 1}}) {
            JobScope scope;
            scope.items = item + 1;
            scope.split = rule;
            const PackingJob split = prepare_job(scope);
            std::uint64_t sum = 0;
            for (const WorkPart& p : split.plan.parts)
                if (p.item == item) sum += count_part(p);
            EXPECT_EQ(sum, ItemPackings[item]) << "item " << item << ", parts " << rule.parts;
        }
    }
}

TEST_F(WorkPartsTest, HandOutOrderIsAPermutationHeaviestEstimateFirst) {
    const std::vector<std::uint32_t> order = hand_out_order(job.plan.parts);
    ASSERT_EQ(order.size(), job.plan.parts.size());
    std::vector<bool> seen(order.size(), false);
    for (std::uint32_t p : order) {
        ASSERT_FALSE(seen[p]);
        seen[p] = true;
    }
    for (std::size_t i = 1; i < order.size(); ++i)
        ASSERT_GE(estimate_effort(job.plan.parts[order[i - 1]]),
                  estimate_effort(job.plan.parts[order[i]]));
    EXPECT_GT(estimate_effort(job.plan.parts[order.front()]), 0U);
}

// Every recorded line is a packing of the part: 60 letters, each piece's cell count, the
// part's own pieces where the part put them, and as many lines as the part counts.
TEST_F(WorkPartsTest, RecordedLinesAreThePartsPackings) {
    std::array<int, PieceCount> PieceCells{};
    for (std::size_t k = 0; k < PieceCells.size(); ++k)
        PieceCells[k] = std::popcount(Catalogue[k].shape_bits);
    const std::uint32_t item = cheapest_item(Direction::Descending);
    std::set<std::string> distinct;
    std::uint64_t lines = 0;
    for (const WorkPart* p : parts_of(item)) {
        std::string text;
        const std::uint64_t found =
            record_part(*p, job.plan.list[item], job.plan.pivot, job.text.characters,
                        job.text.blank, job.text.file_cell, text);
        ASSERT_EQ(found, count_part(*p));
        ASSERT_EQ(text.size(), found * 61);
        for (std::size_t at = 0; at < text.size(); at += 61) {
            const std::string line = text.substr(at, 60);
            ASSERT_EQ(text[at + 60], '\n');
            std::array<int, PieceCount> cells{};
            for (char c : line) {
                ASSERT_TRUE(c >= 'A' && c <= 'L') << line;
                ++cells[static_cast<std::size_t>(c - 'A')];
            }
            ASSERT_EQ(cells, PieceCells) << line;
            for (std::uint64_t b = cells_of(job.plan.list[item]).bits(); b != 0; b &= b - 1)
                ASSERT_EQ(line[static_cast<std::size_t>(std::countr_zero(b))],
                          job.text.characters[static_cast<std::size_t>(job.plan.pivot)][0]);
            for_each_step(*p, [&](const SplitStep& step) {
                for (std::uint64_t b = cells_of(step.cells).bits(); b != 0; b &= b - 1)
                    ASSERT_EQ(line[static_cast<std::size_t>(std::countr_zero(b))],
                              job.text.characters[static_cast<std::size_t>(step.piece)][0]);
            });
            distinct.insert(line);
            ++lines;
        }
    }
    EXPECT_EQ(lines, ItemPackings[item]);
    EXPECT_EQ(distinct.size(), lines);
}

// ---------------------------------------------------------------------------------------
// The pool, with tasks that stand in for parts

// The progress weights keep the estimates' order, give an empty estimate some weight, and
// draw the estimates together: the small ones fall further short of their parts' work.
TEST(ProgressWeightsTest, KeepTheOrderAndDrawTheEstimatesTogether) {
    const auto weights = [](std::vector<std::uint64_t> efforts) {
        JobEstimate estimate;
        for (const std::uint64_t e : efforts) estimate.total_effort += e;
        estimate.part_effort = std::move(efforts);
        return progress_weights(estimate);
    };
    const std::vector<std::uint64_t> w = weights({1000, 0, 1'000'000, 1000, 1});
    ASSERT_EQ(w.size(), 5U);
    EXPECT_GE(w[1], 1U);
    EXPECT_EQ(w[0], w[3]);
    EXPECT_LE(w[1], w[4]);
    EXPECT_LT(w[4], w[0]);
    EXPECT_LT(w[0], w[2]);
    EXPECT_LT(w[2], 500 * w[0]); // a thousand times the estimate, far less than that weight
    // The largest estimate stays small enough for 2^19 parts of it to add up without wrapping.
    const std::vector<std::uint64_t> top = weights({std::uint64_t{1} << 62, 1});
    EXPECT_LT(top[0], std::uint64_t{1} << 45);
    EXPECT_LT(top[1], top[0]);
}

TEST(PartPoolTest, RunsEveryPartOnceWhateverTheWorkers) {
    for (const int workers : {1, 3, 16}) {
        constexpr std::size_t parts = 5; // fewer parts than workers for 16
        std::vector<std::atomic<int>> runs(parts);
        const std::vector<std::uint32_t> order{4, 0, 3, 1, 2};
        const PoolResult result = run_pool(
            order, parts,
            [&](std::uint32_t part) {
                ++runs[part];
                return std::uint64_t{part} * 10;
            },
            on_workers(workers));
        for (std::size_t p = 0; p < parts; ++p) {
            EXPECT_EQ(runs[p].load(), 1);
            EXPECT_EQ(result.part_packings[p], p * 10);
        }
        EXPECT_EQ(result.total, 100U);
        ASSERT_EQ(result.workers.size(), static_cast<std::size_t>(workers));
        std::uint64_t parts_run = 0;
        for (const WorkerReport& w : result.workers) parts_run += w.parts;
        EXPECT_EQ(parts_run, parts);
    }
}

TEST(PartPoolTest, WorkerReportsDoNotShareCacheLines) {
    static_assert(alignof(WorkerReport) >= CacheLine);
    static_assert(alignof(ThreadTally) >= CacheLine);
    const PoolResult result = run_pool(
        {}, 0, [](std::uint32_t) { return 0U; }, on_workers(2));
    const auto a = reinterpret_cast<std::uintptr_t>(&result.workers[0]);
    const auto b = reinterpret_cast<std::uintptr_t>(&result.workers[1]);
    EXPECT_GE(b - a, CacheLine);
    EXPECT_EQ(a % CacheLine, 0U);
}

TEST(PartPoolTest, AFailingPartStopsTheRunAndIsRethrown) {
    std::vector<std::uint32_t> order(1000);
    std::iota(order.begin(), order.end(), 0U);
    std::atomic<int> runs{0};
    // The first part fails at once; the others take 5 ms each, so that the second worker
    // would need 5 s to run out the list. Stopping short of that is what is asserted: a
    // tighter bound would measure how soon a loaded machine runs the failing thread.
    const auto task = [&](std::uint32_t part) -> std::uint64_t {
        ++runs;
        if (part == 0) throw std::runtime_error("part 0 failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    };
    EXPECT_THROW(
        {
            try {
                run_pool(order, order.size(), task, on_workers(2));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "part 0 failed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_LT(runs.load(), 1000); // the other worker stopped at a next part
}

// A starter that refuses its FailingStart-th call (counting from 1) as the system does when
// it has no thread to give, and starts a real thread otherwise.
std::atomic<int> StarterCalls{0};
int FailingStart = 0;

std::thread start_unless_failing(std::function<void()> body) {
    if (++StarterCalls == FailingStart)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread for this test");
    return std::thread(std::move(body));
}

// The workers asked for are what a count reports, so a refused one fails the run: the
// worker that started and the calling thread stop at their next part, and the refusal comes
// back as cubepack prints it, "cannot start worker thread: <reason>".
TEST(PartPoolTest, AWorkerThatCannotStartFailsTheRun) {
    for (const int failing : {1, 2}) {
        SCOPED_TRACE("refused start " + std::to_string(failing));
        StarterCalls = 0;
        FailingStart = failing;
        std::vector<std::uint32_t> order(1000);
        std::iota(order.begin(), order.end(), 0U);
        std::vector<std::atomic<int>> runs(order.size());
        PoolOptions options = on_workers(3); // two threads and the caller
        options.starter = start_unless_failing;
        const auto task = [&](std::uint32_t part) -> std::uint64_t {
            ++runs[part];
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        };
        try {
            run_pool(order, order.size(), task, options);
            ADD_FAILURE() << "the refusal was swallowed";
        } catch (const WorkerStartError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot start worker thread: " +
                          std::make_error_code(std::errc::resource_unavailable_try_again).message());
        }
        EXPECT_EQ(StarterCalls.load(), failing) << "no start is tried after the refused one";
        int total = 0;
        for (const std::atomic<int>& r : runs) {
            EXPECT_LE(r.load(), 1);
            total += r.load();
        }
        // A second's work for the one thread that runs: it stopped long before.
        EXPECT_LT(total, 500);
    }
}

TEST(PartPoolTest, TicksWhileTheWorkersRun) {
    std::atomic<bool> release{false};
    std::atomic<int> ticks{0};
    PoolOptions options = on_workers(1);
    options.tick = [&](const PoolProgress& p) {
        EXPECT_LE(p.parts_done, 2U);
        if (++ticks >= 2) release = true;
    };
    options.tick_every = std::chrono::milliseconds(1);
    const std::vector<std::uint32_t> order{0, 1};
    run_pool(
        order, 2,
        [&](std::uint32_t) {
            while (!release) std::this_thread::yield();
            return std::uint64_t{1};
        },
        options);
    EXPECT_GE(ticks.load(), 2);
}

// The split's parts are the same on any number of threads, so a helper that cannot be
// started leaves every task to the threads that did start, and no other start is tried.
TEST(SplitQueueTest, AHelperThatCannotStartLeavesTheTasksToTheOthers) {
    for (const int failing : {1, 2, 4}) {
        SCOPED_TRACE("refused start " + std::to_string(failing));
        StarterCalls = 0;
        FailingStart = failing;
        SplitQueue queue(start_unless_failing);
        constexpr std::size_t Tasks = 50;
        for (std::uint32_t i = 0; i < Tasks; ++i) queue.tasks.emplace_back().part.item = i;
        std::vector<std::atomic<int>> runs(Tasks + 1);
        queue.work = [&] {
            bool may_defer = false;
            while (SplitTask* task = queue.take(may_defer)) {
                ++runs[task->part.item];
                queue.done();
            }
        };
        {
            const std::lock_guard lock(queue.mutex);
            queue.limit = 6;
            while (queue.threads < queue.limit) queue.start_helper();
        }
        SplitTask later;
        later.part.item = Tasks;
        queue.add(std::move(later)); // a task left later tries no other start
        queue.work();
        queue.helpers.join();
        const auto threads = static_cast<std::size_t>(failing); // the caller's and those before
        EXPECT_EQ(queue.threads, threads);
        EXPECT_EQ(queue.helpers.started(), threads - 1);
        EXPECT_EQ(StarterCalls.load(), failing);
        for (std::size_t i = 0; i <= Tasks; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
        EXPECT_EQ(queue.next, Tasks + 1);
    }
}

// ---------------------------------------------------------------------------------------
// The whole job, once, on more workers than the machine may have cores: the total, and
// every item's parts against the item's count. Fewer workers run the same pool code over a
// few items in the fast tests above.

TEST(WholeJobSlow, CountsTheKnownTotalAndEveryItem) {
    constexpr int Workers = 16;
    const CountRun run = count_packings(on_workers(Workers));
    EXPECT_EQ(run.total, BuiltInPackings);
    EXPECT_EQ(run.pool.workers.size(), static_cast<std::size_t>(Workers));
    const PackingJob job = prepare_job();
    std::array<std::uint64_t, 40> by_item{};
    for (std::size_t p = 0; p < job.plan.parts.size(); ++p)
        by_item[job.plan.parts[p].item] += run.pool.part_packings[p];
    for (std::size_t i = 0; i < by_item.size(); ++i)
        EXPECT_EQ(by_item[i], ItemPackings[i]) << "item " << i;
}

} // namespace
} // namespace cubepack
