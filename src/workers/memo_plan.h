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
// 4096 nodes, since a larger table costs more to clear than a small job gains. Too few slots
// lose most of the memo's gain on a large job (trominoes in 3 x 3 x 8, 5.2 M nodes
// estimated) and a million lose some of it again; jobs of some hundred thousand nodes (Soma
// cubes, the tetracubes in 2 x 4 x 4) gain a little; the pentominoes in 3 x 20 (33 k) are no
// quicker with 4096 and slower with 65536, and a job of a few dozen nodes is slower with the
// largest table than with none.
inline constexpr std::size_t MinMemoSlots = std::size_t{1} << 12;
inline constexpr std::size_t MaxMemoSlots = std::size_t{1} << 16;
inline constexpr std::uint64_t MinMemoEffort = std::uint64_t{1} << 12;

// A thread counts on through its memo while at least one lookup in MemoMinHitShare finds
// its state, judged from MemoTrialLookups lookups on, after each part; below that it takes
// the plain search for the job's other parts. Where the pieces are all different few
// states come back: the built-in puzzle's first item found 6 % of 22.6 M and was slower
// with the memo than without; the pentominoes in 8 x 8 with a hole found 9 % and in 6 x 10
// 18 %, and gained a little; Soma cubes 42 %; the trominoes in 3 x 3 x 8 87 %.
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
