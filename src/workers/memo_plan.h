// How much memo of late-stage completions a plain count keeps in each worker, and when it stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "search/completion_memo.h"
#include "split/work_part.h"
#include "tables/piece_counts.h"

namespace cubepack {

// A job's memo: the job's own number, which no other job of the process has (0: the job has
// none), the slots and, for a counting search, the layout of its pieces' word.
struct MemoPlan {
    std::uint64_t job = 0;
    std::size_t slots = 0;
    CompletionLayout layout;

    // The memory of each worker's table.
    [[nodiscard]] std::size_t bytes() const { return slots * sizeof(CompletionEntry); }
};

// The memo's slots for a job of the given estimated search nodes: an eighth of them down to
// a power of two, from 4096 to 65536 slots (64 KiB to 1 MiB a worker), and no memo under
// 4096 nodes, since a larger table costs more to clear than a small job gains. One core,
// --all: trominoes in 3 x 3 x 8 (5.2 M nodes estimated) took 0.177 s with 1024 slots,
// 0.027 s with 16384, 0.022 s with 65536 and 0.031 s with a million; Soma cubes (441 k)
// 0.0266 s without, 0.0242 s with 16384, 0.0228 s with 32768, 0.0216 s with 65536; the
// tetracubes in 2 x 4 x 4 (244 k) 0.0128 s without, 0.0121 s with 4096, 0.0106 s with 32768;
// the pentominoes in 3 x 20 (33 k) 0.0033 s without or with 4096, 0.0040 s with 65536; a
// job of a few dozen nodes 0.2 ms without a memo and 0.9 ms with the largest.
inline constexpr std::size_t MinMemoSlots = std::size_t{1} << 12;
inline constexpr std::size_t MaxMemoSlots = std::size_t{1} << 16;
inline constexpr std::uint64_t MinMemoEffort = std::uint64_t{1} << 12;

// A thread counts on through its memo while at least one lookup in MemoMinHitShare finds
// its state, judged from MemoTrialLookups lookups on, after each part; below that it takes
// the plain search for the job's other parts. Where the pieces are all different few
// states come back: the built-in puzzle's first item (one core) found 6 % of 22.6 M and
// took 1.35 s without the memo and 1.46 s with it (medians of five pairs); the pentominoes
// in 8 x 8 with a hole found 9 % and took 0.075 s and 0.071 s; in 6 x 10 18 %, 0.32 s and
// 0.29 s; Soma cubes 42 %; the trominoes in 3 x 3 x 8 87 %.
inline constexpr std::uint64_t MemoMinHitShare = 8;
inline constexpr std::uint64_t MemoTrialLookups = std::uint64_t{1} << 16;

// The plan of a plain count's memo for a job of these parts (their estimated search nodes)
// with, for a counting search, its start copies of each of its types: none where the job
// is too small or the copies do not pack into one word (CompletionLayout).
MemoPlan memo_plan(std::span<const WorkPart> parts,
                   const std::array<std::uint16_t, MaxCountedTypes>* start_copies,
                   std::size_t types);

// A number for a new job's memo, never given before in this process.
std::uint64_t new_memo_job();

} // namespace cubepack
