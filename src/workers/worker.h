// Each worker thread's one state: what its searches count into, and what it keeps from part
// to part of a job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "search/completion_memo.h"
#include "search/solution_counter.h"
#include "workers/packing_path.h"
#include "workers/recording_state.h"

namespace cubepack {

// Each thread's own tally of packings. It lies on a line of its own, so no two workers ever
// write one cache line, and the search touches it only when a packing is done.
struct alignas(CacheLine) ThreadTally {
    std::uint64_t packings = 0;
};

// What a worker keeps of the job it works on and forgets at the next: the job's number
// (MemoPlan::job, never given twice in a process; 0 for a job without a memo), whether the
// worker has declined a faster way of counting for the rest of that job, and Trial, what it
// weighs that on. The first part of another job finds it cleared.
struct NoTrial {};
template <typename Trial = NoTrial>
struct PerJob {
    std::uint64_t job = 0;
    bool declined = false;
    [[no_unique_address]] Trial trial{};

    // Makes it job's; returns whether that is another job than the one it held.
    bool begin(std::uint64_t next_job) {
        if (next_job == job) return false;
        *this = PerJob{};
        job = next_job;
        return true;
    }
};

// The worker's memo of late-stage completions (search/completion_memo.h), for the counts
// that report nothing but the number: the memo the search reads, on a line of its own, and
// the table behind it, allocated or cleared before the thread's first part of each job that
// has one (count_part). Declined: the memo does not pay for the job (MemoMinHitShare).
struct alignas(CacheLine) WorkerMemo {
    // Until a job makes it ready, a memo of no table, which fits no pieces: zeros, as the
    // rest of the Worker (whose image would otherwise weigh in the program's file).
    CompletionMemo memo{.layout = {.fits = false}};
    CompletionEntry* table = nullptr; // owned: Worker::release
    std::size_t slots = 0;
    PerJob<> job;
};

// For Burnside's lemma by the searches of the packings each element keeps: the packings and
// estimated nodes of the worker's parts of the job so far. Declined: the one search of every
// packing pays better for this job (KeptMinShare, job/packing_job.cpp).
struct KeptTrial {
    std::uint64_t packings = 0;
    std::uint64_t effort = 0;
};

// A worker thread's state. It lies in the thread's own storage, so no two workers share a
// cache line of it, and it is trivially destructible and starts as zeros: reaching it costs
// a search one access at a fixed offset from the thread's base, with no check that it was
// made (a thread_local that had a destructor would cost a check at every access). What it
// owns, the memo's table, it gives back in release().
struct Worker {
    ThreadTally tally;
    WorkerMemo memo;
    PerJob<KeptTrial> kept_trial;
    // The searches that see whole packings (recording/): the path they follow, the lines
    // they write, Burnside's fixed counts, the cells' owners, and the kept search's tally.
    PackingPath path;
    LineWriter writer;
    FixedTally fixed;
    CellCover cover;
    KeptTally kept;
    PieceScratch scratch;

    // Gives back the memo's table. A thread that counted parts calls it before it ends (the
    // pool's threads do); the calling thread keeps its table for its next job.
    void release() {
        delete[] memo.table;
        memo = WorkerMemo{};
    }
};

static_assert(std::is_trivially_destructible_v<Worker>);
inline constinit thread_local Worker ThisWorker;

} // namespace cubepack
