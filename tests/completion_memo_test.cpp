// The memo of late-stage completions: its key's layout, and counts through it however small
// its table or whichever job held it before.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "job/packing_job.h"
#include "job/puzzle_job.h"
#include "workers/memo_plan.h"
#include "workers/part_count.h"
#include "workers/worker.h"
#include "support/reference_count.h"
#include "puzzle_support.h"
#include "search/completion_memo.h"

namespace cubepack {
namespace {

using puzzle::examples::read_ok;

// Each type takes the bits its start copies need, in type order; one bit past 63 has no
// memo (bit 0 of the word is the direction's).
TEST(CompletionMemoTest, TheLayoutPacksEachTypesStartCopiesAndRefusesPast63Bits) {
    std::array<std::uint16_t, MaxCountedTypes> copies{};
    copies[0] = 1; // 1 bit
    copies[1] = 4; // 3 bits
    copies[2] = 7; // 3 bits
    copies[3] = 8; // 4 bits
    const CompletionLayout small = completion_layout(copies, 4);
    ASSERT_TRUE(small.fits);
    EXPECT_EQ((std::array<int, 4>{small.shift[0], small.shift[1], small.shift[2], small.shift[3]}),
              (std::array<int, 4>{0, 1, 4, 7}));

    std::array<std::uint16_t, MaxCountedTypes> wide{};
    for (std::size_t t = 0; t < 21; ++t) wide[t] = 7; // 63 bits
    EXPECT_TRUE(completion_layout(wide, 21).fits);
    wide[20] = 8; // 64 bits
    EXPECT_FALSE(completion_layout(wide, 21).fits);
    wide[20] = 7;
    wide[21] = 1;
    EXPECT_FALSE(completion_layout(wide, 22).fits);
}

// Every state of a counting node below its start has a word of its own, never 0, and the
// two directions differ: all copy vectors of a small start, each way.
TEST(CompletionMemoTest, EveryCountedStateHasItsOwnWord) {
    PieceCounts<CellSet> counts;
    const std::array<std::uint16_t, 3> start{3, 1, 5};
    std::array<std::uint16_t, MaxCountedTypes> copies{};
    std::copy(start.begin(), start.end(), copies.begin());
    const CompletionLayout layout = completion_layout(copies, start.size());
    ASSERT_TRUE(layout.fits);
    std::set<std::uint64_t> words;
    int states = 0;
    for (std::uint16_t a = 0; a <= start[0]; ++a)
        for (std::uint16_t b = 0; b <= start[1]; ++b)
            for (std::uint16_t c = 0; c <= start[2]; ++c) {
                if (a + b + c == 0) continue; // no piece left: no late-stage state
                counts.copies[0] = a;
                counts.copies[1] = b;
                counts.copies[2] = c;
                const std::uint64_t types = std::uint64_t{a != 0} | std::uint64_t{b != 0} << 1 |
                                            std::uint64_t{c != 0} << 2;
                const CountedNode<CellSet> node{types, &counts};
                for (const bool ascending : {false, true}) {
                    const std::uint64_t word = pieces_word(node, ascending, layout);
                    EXPECT_NE(word, 0U);
                    words.insert(word);
                    ++states;
                }
            }
    EXPECT_EQ(words.size(), static_cast<std::size_t>(states));
}

// The sum of a job's parts counted one by one through a memo plan of the given slots.
std::uint64_t count_through(const PackingJob& job, std::size_t slots) {
    MemoPlan plan = job.plan.memo;
    plan.slots = slots;
    plan.job = new_memo_job();
    std::uint64_t total = 0;
    for (const WorkPart& part : job.plan.parts) total += count_part(part, plan);
    return total;
}

// Through a table of one slot, where every state pushes out the last, of four, and of the
// largest size, in both forms of the pieces left: the reference counts.
TEST(CompletionMemoTest, CountsThroughAnyTableSizeAreTheReferenceCounts) {
    const puzzle::Puzzle p = read_ok("box 3 3 4\npiece I 10 : 0,0,0 1,0,0 2,0,0\n"
                                     "piece L : 0,0,0 1,0,0 0,1,0\npiece M 3 : 0,0,0\n");
    const puzzle::ReferenceCount truth = puzzle::reference_count(p);
    for (const bool count_pieces : {false, true}) {
        for (const bool all : {false, true}) {
            SCOPED_TRACE(std::to_string(count_pieces) + " " + std::to_string(all));
            JobScope scope;
            scope.puzzle = &p;
            scope.all = all;
            scope.count_pieces = count_pieces;
            const PackingJob job = prepare_puzzle_job(p, scope);
            ASSERT_NE(job.group.method, CountMethod::Burnside);
            ASSERT_NE(job.plan.memo.job, 0U) << "the job should have a memo";
            ASSERT_EQ(job.facts.counted, count_pieces);
            const std::uint64_t expected = all ? truth.all : truth.orbits;
            for (const std::size_t slots : {std::size_t{1}, std::size_t{4}, std::size_t{1} << 16})
                EXPECT_EQ(count_through(job, slots), expected) << slots << " slots";
            // The memo has stored states (where a slot's word is set) in the end.
            std::size_t stored = 0;
            const CompletionMemo& memo = ThisWorker.memo.memo;
            for (std::size_t i = 0; i <= memo.mask; ++i) stored += memo.slots[i].pieces != 0;
            EXPECT_GT(stored, 100U);
        }
    }
}

// A job's memo is cleared for the next job on the thread, though the same word may mean
// another state there: counting the pieces left, the same pieces in another box have the
// same words, and graph nodes may lie where the last job's did. Each job is released
// before the next is made.
TEST(CompletionMemoTest, TheNextJobOnAThreadFindsNoneOfTheLastJobsStates) {
    for (const bool count_pieces : {true, false}) {
        for (const std::string& text :
             {std::string("box 3 3 4\npiece I 11 : 0,0,0 1,0,0 2,0,0\npiece M 3 : 0,0,0\n"),
              std::string("box 2 3 6\npiece I 11 : 0,0,0 1,0,0 2,0,0\npiece M 3 : 0,0,0\n"),
              std::string("box 3 3 4\npiece I 11 : 0,0,0 1,0,0 2,0,0\npiece M 3 : 0,0,0\n")}) {
            SCOPED_TRACE(text + " counting the pieces " + std::to_string(count_pieces));
            const puzzle::Puzzle p = read_ok(text);
            JobScope scope;
            scope.puzzle = &p;
            scope.all = true;
            scope.count_pieces = count_pieces;
            const PackingJob job = prepare_puzzle_job(p, scope);
            ASSERT_NE(job.plan.memo.job, 0U);
            std::uint64_t total = 0;
            for (std::uint32_t i = 0; i < job.plan.parts.size(); ++i)
                total += count_job_part(job, i, {});
            EXPECT_EQ(total, puzzle::reference_count(p).all);
        }
    }
}

} // namespace
} // namespace cubepack
