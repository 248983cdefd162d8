// The split of the work items into parts: boards below an item, each a small share of the work.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "split/split_rule.h"
#include "split/work_part.h"

namespace cubepack {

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

// The parts of a job and the steps they share; the parts point into the steps.
struct JobSplit {
    std::vector<WorkPart> parts;
    std::shared_ptr<const std::vector<SplitStep>> steps;
};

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

} // namespace cubepack
