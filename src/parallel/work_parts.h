// The split of the work items into parts: boards below an item, each a small share of the work.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "board/cell_set.h"
#include "board/wide_set.h"
#include "search/directed_search.h"
#include "search/solution_counter.h"

namespace cubepack {

// How finely the job is split: the split goes down while a part's estimated work is more
// than 1/parts of the job's (and more than min_work search nodes), or, in a larger job,
// while it is fewer than first_steps below its item; a part's estimate is the mean of
// probes random paths down its search. Part of the job's identity: another rule gives other
// parts.
struct SplitRule {
    std::uint32_t parts = 5000;
    std::uint32_t probes = 4;
    std::uint64_t min_work = std::uint64_t{1} << 16;
    // Steps below an item that the split takes at least, in a job of more than parts times
    // min_work.
    std::int32_t first_steps = 2;
    // Whether a step may branch on the empty cell that the fewest places cover, wherever it
    // is: for a job whose search below chooses its cells so (TargetRule::FewestFits).
    bool fewest_cell = false;

    friend bool operator==(const SplitRule&, const SplitRule&) = default;
};

// The rule's name and parameters, as the job's fingerprint hashes them; classes: whether the
// first step takes the rotation classes at a cell (CellClasses).
std::string split_rule_text(const SplitRule& rule, bool classes = false);

// The placements kept at a cell that every map of the puzzle's group leaves where it is, one
// of each class under the group, for a count that takes each packing once with its copies
// (puzzle::CountMethod::CellClasses). Every packing covers the cell with one placement, and
// where no map but the identity keeps any of the placements there, each class of packings
// has exactly one whose placement at the cell is kept: so the first step puts down only
// those, and the parts below hold one packing of each class.
struct CellClasses {
    int cell = -1;
    // The kept placements, unshifted: their types and cells.
    std::vector<std::pair<std::int32_t, BoardMask>> kept;

    [[nodiscard]] bool keeps(std::int32_t type, const BoardMask& cells) const;
};

// At most this many parts; a job that would split into more is split again with a coarser
// threshold, so the split stays small against the count and a journal's part count far
// below its bound.
inline constexpr std::size_t MaxSplitParts = std::size_t{1} << 19;

// A piece put down on the way to a part, in unshifted cells, and the step before it on the
// part's path (-1: none). The parts of one job share their steps in one list: a step is
// held once however many parts lie below it.
struct SplitStep {
    BoardMask cells;
    std::int32_t piece = 0;
    std::int32_t before = -1;
};

// The pieces left, on a board of one of the engine's widths: a node of the piece-set graph,
// or the job's counted start (its part's steps taken away), tables/piece_counts.h. The
// alternative's type is the board's width, for the part and for every search of it.
using AnyPieceSetNode =
    std::variant<BasicPieceSetNode<CellSet>, BasicPieceSetNode<Board2>, BasicPieceSetNode<Board4>,
                 BasicPieceSetNode<Board8>, const CountedStart<CellSet>*,
                 const CountedStart<Board2>*, const CountedStart<Board4>*,
                 const CountedStart<Board8>*>;

// One part of the job: the pieces left and the board after the first steps of one work
// item, to be searched in that item's direction from start. Searching every part of an
// item finds exactly the packings of the item, since a part is one of the search's subtrees.
// Which scan bound the part's searches use: the built-in pieces' (pieces of four cells or
// more), by bit scans, or one cell, for puzzles with smaller pieces, by tests or in a box of
// three cells or more across by bit scans (ScanTo, search/directed_search.h).
enum class ScanBound : std::uint8_t { FourCells, OneCell, OneCellByBits };
// Below the split, the target of each step: the first empty cell in scan order, or the
// fewest-fits choice among a few cells (FewestFits, search/directed_search.h), which needs
// the covering lists and the descending side.
enum class TargetRule : std::uint8_t { FirstEmpty, FewestFits };
using ChosenTarget = FewestFits<32>;

struct WorkPart {
    AnyPieceSetNode node;   // the pieces left, and so the board's width
    BoardMask board;        // in the node's width; shifted when the direction is ascending
    std::int32_t start = 0; // where the scan for the next target begins
    Direction direction = Direction::Descending;
    ScanBound scan = ScanBound::FourCells;
    TargetRule target = TargetRule::FirstEmpty;
    // Of the ascending side: the board's positions minus the box's cells.
    std::int32_t shift = ShiftOffset;
    std::uint32_t item = 0; // the work item it came from, by its place in the sorted list
    // The pieces the split put down after the item, for the searches that show packings
    // and the counts of the pieces left: the last of them in the job's list of steps.
    const SplitStep* steps = nullptr;
    std::int32_t last_step = -1;
    std::int32_t step_count = 0;
    // The estimated search nodes of the part: its weight when handing parts out and dealing
    // them to shards.
    std::uint64_t effort = 0;
};

// Calls f(step) for each step of the part, the last first.
template <typename F>
void for_each_step(const WorkPart& part, F&& f) {
    for (std::int32_t s = part.last_step; s >= 0; s = part.steps[s].before) f(part.steps[s]);
}

// The parts of a job and the steps they share; the parts point into the steps.
struct JobSplit {
    std::vector<WorkPart> parts;
    std::shared_ptr<const std::vector<SplitStep>> steps;
};

// The piece a table belongs to.
template <typename Table>
std::int32_t piece_of(const Table& table) {
    return table.type;
}

// Unshifted cells of a set in a search side's representation.
constexpr CellSet unshifted_cells(Direction d, CellSet cells, std::int32_t shift = ShiftOffset) {
    return d == Direction::Ascending ? CellSet::from_bits(cells.bits() >> shift) : cells;
}
template <int Words>
constexpr WideSet<Words> unshifted_cells(Direction d, const WideSet<Words>& cells,
                                         std::int32_t shift) {
    return d == Direction::Ascending ? cells >> shift : cells;
}

// Contract: each seed is a part at the start of one work item (node, board, start,
// direction, scan, shift and item set), in list order. Returns the parts of every item in
// that order and, within an item, in the split's own order. At each board it takes one
// step: the search's own (every fit at its target cell), or, where a piece with one copy
// left has fewer places that fit than the target has fits, every place of that piece. A
// board that reaches its late one-word stage, or has no piece left, stays one part as it
// is; a board where some piece fits nowhere has no packing and gives no part. The parts
// depend on the seeds and the rule alone: never on the machine, the workers or the time.
// neighbours holds each cell's face neighbours inside the box, or nothing where a walled-in
// empty cell is no dead end (a piece of one cell can fill it). The seeds are split on up to
// threads threads, which change nothing but the time. With classes, each seed's first step
// puts down the kept placements at their cell, and nothing else.
JobSplit split_seeds(std::span<const WorkPart> seeds, std::span<const BoardMask> neighbours,
                     const SplitRule& rule = {}, int threads = 1,
                     const CellClasses* classes = nullptr);

// A part's weight: its estimated search nodes, from the split.
std::uint64_t estimate_effort(const WorkPart& part);

// The order to hand the parts out in: heaviest estimate first, ties in list order.
std::vector<std::uint32_t> hand_out_order(std::span<const WorkPart> parts);

// Each thread's own tally of packings. It lives in the thread's own storage, so no two
// workers ever write one cache line, and the search touches it only when a packing is done.
struct alignas(CacheLine) ThreadTally {
    std::uint64_t packings = 0;
};
inline thread_local ThreadTally Tally;

struct CountInTally {
    static void solution() { ++Tally.packings; }
    template <typename Table, typename Board>
    static void enter(Direction, const Table&, const Board&) {}
    static void leave() {}
};

// Each thread's memo of late-stage completions (search/completion_memo.h), for the counts
// that report nothing but the number: its storage is the thread's own as well, allocated
// or cleared before the thread's first part of each job that has one (count_part).
inline thread_local CompletionMemo Memo;

struct CountInTallyRemembering : CountInTally {
    static CompletionMemo& memo() { return Memo; }
    static std::uint64_t counted() { return Tally.packings; }
    static void add(std::uint64_t n) { Tally.packings += n; }
};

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

// Calls f(node, counts) with the part's node as its searches take it: a graph node as it is;
// for a counted start, a counting node on counts of this call's own, the start's less the
// pieces of the part's steps.
template <typename F>
void with_search_node(const WorkPart& part, F&& f) {
    std::visit(
        [&](auto node) {
            using Board = typename BoardOfNode<decltype(node)>::type;
            if constexpr (std::is_same_v<decltype(node), BasicPieceSetNode<Board>>) {
                f(node);
            } else {
                CountedStart<Board> start = *node;
                for_each_step(part, [&start](const SplitStep& step) {
                    start = start.without(static_cast<std::size_t>(step.piece));
                });
                f(CountedNode<Board>{start.types, &start.counts});
            }
        },
        part.node);
}

// Searches one part to the end, reporting to Sink, on the board of the part's width.
template <typename Sink>
void search_part(const WorkPart& part) {
    using enum Direction;
    with_search_node(part, [&part](auto node) {
            using Board = BoardOf<decltype(node)>;
            const Board board = BoardTraits<Board>::from_mask(part.board);
            if (part.target == TargetRule::FewestFits) {
                full_search<Descending, Sink, ChosenTarget>(node, board, part.start);
            } else if (part.scan == ScanBound::FourCells) {
                if (part.direction == Descending)
                    full_search<Descending, Sink, FourCellBitScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, FourCellBitScan>(node, board, part.start);
            } else if (part.scan == ScanBound::OneCell) {
                if (part.direction == Descending)
                    full_search<Descending, Sink, AnyPieceScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, AnyPieceScan>(node, board, part.start);
            } else {
                if (part.direction == Descending)
                    full_search<Descending, Sink, AnyPieceBitScan>(node, board, part.start);
                else
                    full_search<Ascending, Sink, AnyPieceBitScan>(node, board, part.start);
            }
        });
}

// The packings of one part, counted in this thread's tally; with a memo plan, through the
// thread's memo, made ready for the plan's job first.
std::uint64_t count_part(const WorkPart& part, const MemoPlan& memo = {});

} // namespace cubepack
