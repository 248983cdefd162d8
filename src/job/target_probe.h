// The target rule a puzzle's search takes, chosen by a short random probe of each rule's tree.
#pragma once

#include <cstdint>

#include "split/split_rule.h"
#include "split/work_part.h"
#include "tables/puzzle_tables.h"

namespace cubepack {

// What the probe found: each rule's estimated search (the placements it would put down, and
// the seconds they would take on one core at the measured cost of a node), and the rule chosen.
// A rule that was not probed has estimates of zero.
struct TargetChoice {
    TargetRule rule = TargetRule::FirstEmpty;
    double first_nodes = 0.0;
    double first_scanned = 0.0; // the placements its nodes would test
    double first_seconds = 0.0;
    double fewest_nodes = 0.0;
    double fewest_seconds = 0.0;
    bool probed_fewest = false;
    double seconds = 0.0; // the probe's own time, for the record: it decides nothing
};

// Where the probe starts: the pivot's type (-1: none, the empty board is the one item) and
// the direction rule's threshold cell (an item whose middle lies above it goes down).
struct ProbeStart {
    int pivot = -1;
    int direction_threshold = 0;
};

// Contract: layout describes a valid puzzle (as PuzzleTables asks). Estimates both rules'
// trees by random root-to-leaf paths (each path's product of branching factors, level by
// level), on the layout's placements before any symmetry reduction, from a seed made of the
// layout itself: the same layout gives the same choice on every machine, run and worker
// count. Takes a few milliseconds at most. Puzzles where the other rule cannot pay (boxes
// less than three thick, pieces under five cubes) keep the first empty cell unprobed, and a
// search the first empty cell does in a moment is not probed further.
TargetChoice probe_target_rule(const PuzzleLayout& layout, const ProbeStart& start);

} // namespace cubepack
