// A plain exact-cover counter for small puzzles, written for clarity: the truth that the fast
// engine is checked against.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "puzzle/puzzle.h"

namespace cubepack::puzzle {

struct ReferenceCount {
    // Every packing, copies of a piece taken as identical: a packing is the partition of the
    // target into pieces, each labelled with its type.
    std::uint64_t all = 0;
    // Each packing once with the copies of it that the puzzle's symmetries produce: the
    // classes, found one by one.
    std::uint64_t orbits = 0;
    // For each symmetry of the puzzle, in the order of rotation_group(puzzle) (found here
    // anew, from the placements), the packings it leaves unchanged; the first, the
    // identity, leaves all of them.
    std::vector<std::uint64_t> fixed;
    bool reflections = false; // whether a mirror map is among the symmetries
};

// Contract: puzzle has passed the reader's checks. Tries, for the lowest empty cell, every
// placement of every type with copies left that covers it, so each packing is found exactly
// once. The orientations and the symmetries follow the file's rules, picked out of all 48
// maps here; each class of packings is counted at its least member, the one no image of it
// comes before.
// Time grows with the packings and the dead ends; meant for puzzles of seconds, not hours.
ReferenceCount reference_count(const Puzzle& puzzle);

// A piece type given by its cubes anywhere, in any orientation, and its copies.
struct ReferencePiece {
    std::vector<Cube> cubes;
    int copies = 1;
};

// The same for a puzzle given as plain cells, with no rule lines: every target cell lies in
// the box, once; no two types have the same form.
ReferenceCount reference_count(BoxSize box, std::span<const Cube> target,
                               std::span<const ReferencePiece> pieces);

} // namespace cubepack::puzzle
