// A plain exact-cover counter for puzzles of any size, written for clarity: the truth that the
// fast engine is checked against.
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
    // Each packing once with the copies of it that the puzzle's rotations produce.
    std::uint64_t orbits = 0;
    // For each rotation of the group, in the order of Rotations (as rotation_group lists them
    // for a puzzle), the packings it leaves unchanged; the first, the identity, leaves all.
    std::vector<std::uint64_t> fixed;
};

// A piece type as the counter takes it: its cubes anywhere, in any orientation, and copies.
struct ReferencePiece {
    std::vector<Cube> cubes;
    int copies = 1;
};

// Contract: every target cell lies in the box, once; every piece has at least one cube and
// at least one copy; no two types have the same form. Box and target may be of any size: the
// counter keeps its cells in plain arrays, not in a CellMask.
// Tries, for the lowest empty cell (x fastest, then y, then z), every placement of every
// type with copies left that covers it, so each packing is found exactly once; then counts
// the orbits by Burnside's lemma: orbits = (1/|G|) * sum over g of fixed(g), where G is the
// rotations of the box that map the target onto itself.
// Time grows with the packings and the dead ends; meant for puzzles of seconds, not hours.
ReferenceCount reference_count(BoxSize box, std::span<const Cube> target,
                               std::span<const ReferencePiece> pieces);

// The same for a puzzle that has passed the reader's checks.
ReferenceCount reference_count(const Puzzle& puzzle);

} // namespace cubepack::puzzle
