// Tests of the two-worker search phase: every item handed out once, and a worker that cannot start.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/worker_threads.h"
#include "search/work_list.h"
#include "tables/table_build.h"

namespace cubepack {

// The counter the tests run single items with, apart from the workers' own.
inline SolutionCounter TestCounter;

namespace {

// The pieces left to place on every small item. Six are enough for the placed pieces to
// leave the bottom or the top of the box free, so both search directions occur; the
// symmetry piece is among the placed ones, so every list below is a full placement list.
constexpr std::array<int, 6> LeftPieces{0, 1, 2, 3, 4, 5};
constexpr std::size_t ItemsPerEnd = 12;

constexpr std::uint32_t left_mask() {
    std::uint32_t mask = 0;
    for (int k : LeftPieces) mask |= 1U << k;
    return mask;
}
constexpr std::uint32_t LeftMask = left_mask();

// The cubes of the pieces left, which the empty cells of an item must number exactly.
constexpr int left_cells() {
    int cells = 0;
    for (int k : LeftPieces)
        cells += std::popcount(Catalogue[static_cast<std::size_t>(k)].shape_bits);
    return cells;
}

// The tables are built once per process, as the program does.
PieceSetNode tables_root() {
    static const PieceSetNode root = build_tables();
    return root;
}

// Each piece's placements filed by their lowest and by their highest cell.
struct PlacementIndex {
    std::array<std::array<std::vector<CellSet>, CellCount>, PieceCount> by_lowest;
    std::array<std::array<std::vector<CellSet>, CellCount>, PieceCount> by_highest;

    PlacementIndex() {
        for (std::size_t k = 0; k < PieceCount; ++k)
            for (const CellSet* p = PieceTables[k].placements; !p->empty(); ++p) {
                by_lowest[k][static_cast<std::size_t>(lowest_cell(*p))].push_back(*p);
                by_highest[k][static_cast<std::size_t>(highest_cell(*p))].push_back(*p);
            }
    }
};

// Grows packings of the box by always covering the lowest (from_bottom) or the highest
// empty cell, placing the pieces of LeftPieces first, and keeps the cells of the other
// pieces of each packing as an item: a real partial packing that has at least one way to
// be completed by LeftPieces, which sit at the bottom (or top) of the box.
class ItemCollector {
public:
    ItemCollector(const PlacementIndex& index, bool from_bottom, std::size_t wanted)
        : index_(index), from_bottom_(from_bottom), wanted_(wanted) {}

    std::vector<CellSet> collect() {
        grow(CellSet{}, CellSet{}, AllPiecesMask);
        return items_;
    }

private:
    bool grow(CellSet board, CellSet placed_others, std::uint32_t unplaced) {
        if (unplaced == 0) {
            if (seen_.insert(placed_others.bits()).second) items_.push_back(placed_others);
            return items_.size() >= wanted_;
        }
        const std::uint32_t allowed = (unplaced & LeftMask) != 0 ? (unplaced & LeftMask) : unplaced;
        const CellSet empty = ~board & FullBox;
        const auto target =
            static_cast<std::size_t>(from_bottom_ ? lowest_cell(empty) : highest_cell(empty));
        for (std::size_t k = 0; k < PieceCount; ++k) {
            if ((allowed >> k & 1U) == 0) continue;
            const auto& candidates =
                from_bottom_ ? index_.by_lowest[k][target] : index_.by_highest[k][target];
            for (CellSet p : candidates) {
                if (!(p & board).empty()) continue;
                const bool is_left = (LeftMask >> k & 1U) != 0;
                if (grow(board | p, is_left ? placed_others : (placed_others | p),
                         unplaced & ~(1U << k)))
                    return true;
            }
        }
        return false;
    }

    const PlacementIndex& index_;
    bool from_bottom_;
    std::size_t wanted_;
    std::vector<CellSet> items_;
    std::set<std::uint64_t> seen_;
};

// Plain count of the ways to cover every empty cell with the unplaced pieces: the lowest
// empty cell must be the lowest cell of whatever covers it. No hole tests, no halves.
std::uint32_t reference_count(const PlacementIndex& index, CellSet board, std::uint32_t unplaced) {
    if (unplaced == 0) return board == FullBox ? 1U : 0U;
    const auto target = static_cast<std::size_t>(lowest_cell(~board & FullBox));
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < PieceCount; ++k) {
        if ((unplaced >> k & 1U) == 0) continue;
        for (CellSet p : index.by_lowest[k][target])
            if ((p & board).empty())
                count += reference_count(index, board | p, unplaced & ~(1U << k));
    }
    return count;
}

const PlacementIndex& placement_index() {
    static const PlacementIndex index;
    return index;
}

std::vector<CellSet> with_terminator(std::vector<CellSet> items) {
    items.push_back(CellSet{});
    return items;
}

class WorkerPhaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tables_root();
        if (!Items.empty()) return;
        for (bool from_bottom : {true, false}) {
            const std::vector<CellSet> part =
                ItemCollector(placement_index(), from_bottom, ItemsPerEnd).collect();
            Items.insert(Items.end(), part.begin(), part.end());
        }
        Start = NodeMemo[LeftMask];
        for (CellSet item : Items) {
            const std::uint32_t n = count_of(item);
            Counts.push_back(n);
            Sum += n;
        }
    }

    // The packings of one item, run in this thread with the test's own counter.
    static std::uint32_t count_of(CellSet item) {
        TestCounter.value = 0;
        search_work_item<TestCounter>(Start, item);
        return TestCounter.value;
    }

    static std::uint32_t item_total() { return static_cast<std::uint32_t>(Items.size()); }

    static inline std::vector<CellSet> Items;
    static inline std::vector<std::uint32_t> Counts;
    static inline std::uint32_t Sum = 0;
    static inline PieceSetNode Start = nullptr;
};

// The small items are what the other tests rest on: real partial packings, searched in
// both directions, whose counts agree with a plain exact-cover count.
TEST_F(WorkerPhaseTest, SmallItemsAreSoundAndCountedRight) {
    ASSERT_EQ(Items.size(), 2 * ItemsPerEnd);
    ASSERT_NE(Start, nullptr);
    int descending = 0;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const CellSet item = Items[i];
        EXPECT_TRUE((item & ~FullBox).empty()) << "item " << i;
        EXPECT_EQ(std::popcount(item.bits()), CellCount - left_cells()) << "item " << i;
        EXPECT_GE(Counts[i], 1U) << "item " << i << " comes from a packing";
        EXPECT_EQ(Counts[i], reference_count(placement_index(), item, LeftMask)) << "item " << i;
        if (direction_of(item) == Direction::Descending) ++descending;
    }
    EXPECT_GT(descending, 0) << "no item runs the descending search";
    EXPECT_LT(descending, static_cast<int>(Items.size())) << "no item runs the ascending search";
}

TEST_F(WorkerPhaseTest, EmptyListEndsBothWorkersWithTotalZero) {
    const std::vector<CellSet> list = with_terminator({});
    WorkQueue queue{list.data(), 0};
    WorkerStats a{7};
    WorkerStats b{7};
    EXPECT_EQ(run_thread_phase(queue, Start, &a, &b), 0U);
    EXPECT_EQ(a.items, 0U);
    EXPECT_EQ(b.items, 0U);
    EXPECT_EQ(queue.cursor, 0U);
}

TEST_F(WorkerPhaseTest, SingleItemIsRunByOneWorker) {
    for (std::size_t i : {std::size_t{0}, Items.size() - 1}) {
        const std::vector<CellSet> list = with_terminator({Items[i]});
        WorkQueue queue{list.data(), 0};
        WorkerStats a;
        WorkerStats b;
        EXPECT_EQ(run_thread_phase(queue, Start, &a, &b), Counts[i]) << "item " << i;
        EXPECT_EQ(a.items + b.items, 1U) << "item " << i;
        EXPECT_EQ(queue.cursor, 1U) << "item " << i;
    }
}

// Many short phases over the same list, so the workers meet at the lock in many orders.
TEST_F(WorkerPhaseTest, EveryItemIsHandedOutExactlyOnce) {
    const std::vector<CellSet> list = with_terminator(Items);
    for (int round = 0; round < 100; ++round) {
        WorkQueue queue{list.data(), 0};
        WorkerStats a;
        WorkerStats b;
        ASSERT_EQ(run_thread_phase(queue, Start, &a, &b), Sum) << "round " << round;
        ASSERT_EQ(a.items + b.items, item_total()) << "round " << round;
        ASSERT_EQ(queue.cursor, Items.size()) << "round " << round;
    }
}

TEST_F(WorkerPhaseTest, PhaseWithoutStatsGivesTheSameTotal) {
    const std::vector<CellSet> list = with_terminator(Items);
    WorkQueue queue{list.data(), 0};
    EXPECT_EQ(run_two_worker_phase(queue, Start), Sum);
    EXPECT_EQ(queue.cursor, Items.size());
}

// Starts the thread and returns only once its body has run: worker A has emptied the
// queue before B starts, and each join finds its worker already done.
std::thread start_and_wait_for_body(std::function<void()> body) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread t([body = std::move(body), done = std::move(done)]() mutable {
        body();
        done.set_value();
    });
    finished.wait();
    return t;
}

TEST_F(WorkerPhaseTest, WorkersThatEndBeforeTheirJoinAreJoinedNormally) {
    const std::vector<CellSet> list = with_terminator(Items);
    WorkQueue queue{list.data(), 0};
    WorkerStats a;
    WorkerStats b;
    EXPECT_EQ(run_thread_phase(queue, Start, &a, &b, start_and_wait_for_body), Sum);
    EXPECT_EQ(a.items, item_total());
    EXPECT_EQ(b.items, 0U);
    EXPECT_EQ(queue.cursor, Items.size());
}

// A thread starter that refuses its FailingCall-th call (counting from 1) as the system
// would when it runs out of threads, and starts a real thread otherwise.
int StarterCalls = 0;
int FailingCall = 0;

std::thread start_unless_failing_call(std::function<void()> body) {
    if (++StarterCalls == FailingCall)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread for this worker");
    return std::thread(std::move(body));
}

struct StartFailureCase {
    const char* name;
    int failing_call;
    bool worker_a_runs; // whether worker A started and so may have run items
};

void PrintTo(const StartFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkerStartFailureTest : public WorkerPhaseTest,
                               public ::testing::WithParamInterface<StartFailureCase> {};

// The failure comes back to the caller with the system's error and a message that says
// what failed, after the started worker has been joined (an unjoined std::thread would end
// the process here).
TEST_P(WorkerStartFailureTest, ThrowsAfterJoiningTheStartedWorker) {
    const StartFailureCase& c = GetParam();
    const std::vector<CellSet> list = with_terminator(Items);
    WorkQueue queue{list.data(), 0};
    WorkerStats a{99};
    WorkerStats b{99};
    StarterCalls = 0;
    FailingCall = c.failing_call;
    try {
        run_thread_phase(queue, Start, &a, &b, start_unless_failing_call);
        FAIL() << "the start failure was swallowed";
    } catch (const WorkerStartError& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::resource_unavailable_try_again));
        EXPECT_EQ(std::string(e.what()),
                  "cannot start worker thread: " +
                      std::make_error_code(std::errc::resource_unavailable_try_again).message());
    }
    EXPECT_EQ(StarterCalls, c.failing_call) << "no start is tried after the failing one";
    EXPECT_EQ(b.items, 0U);
    // How far A got before it saw the stop depends on the scheduler; it took no item that
    // it did not run.
    EXPECT_EQ(queue.cursor, a.items);
    if (!c.worker_a_runs) {
        EXPECT_EQ(a.items, 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerStartFailureTest,
                         ::testing::Values(StartFailureCase{"WorkerB", 2, true},
                                           StartFailureCase{"WorkerA", 1, false}),
                         [](const ::testing::TestParamInfo<StartFailureCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// Worker A is held until worker B's start has been tried and refused, then stops at its
// next item instead of running the whole list alone. The list is 3000 copies of the small
// items, about a second of work for one worker: without the stop A plainly runs to the
// end, and with it only a stall of the failing thread for a large part of that second
// could let A get far. The bound is loose on purpose; it is not a timing.
std::promise<void> ReleaseWorkerA;
int HeldStarterCalls = 0;

// The first call starts a thread that waits for the release; the second releases it and
// refuses, as the system would.
std::thread hold_a_then_refuse_b(std::function<void()> body) {
    if (++HeldStarterCalls == 1) {
        std::shared_future<void> released = ReleaseWorkerA.get_future().share();
        return std::thread([body = std::move(body), released] {
            released.wait();
            body();
        });
    }
    ReleaseWorkerA.set_value();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "no thread for this worker");
}

TEST_F(WorkerPhaseTest, RefusedSecondWorkerStopsTheFirstAtItsNextItem) {
    constexpr std::size_t Copies = 3000;
    std::vector<CellSet> long_list;
    for (std::size_t i = 0; i < Copies; ++i)
        long_list.insert(long_list.end(), Items.begin(), Items.end());
    const std::vector<CellSet> list = with_terminator(long_list);
    WorkQueue queue{list.data(), 0};
    WorkerStats a;
    WorkerStats b;
    ReleaseWorkerA = std::promise<void>();
    HeldStarterCalls = 0;
    EXPECT_THROW(run_thread_phase(queue, Start, &a, &b, hold_a_then_refuse_b), WorkerStartError);
    EXPECT_EQ(HeldStarterCalls, 2);
    EXPECT_EQ(b.items, 0U);
    EXPECT_EQ(queue.cursor, a.items);
    EXPECT_LT(a.items, long_list.size() / 10) << "worker A went on after the refusal";
}

} // namespace
} // namespace cubepack
