// A puzzle's forced pieces: those of one copy that fit one place only, put down before the job.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "job/packing_job.h"
#include "puzzle/puzzle_geometry.h"

namespace cubepack {

// What is left of a puzzle once the pieces of one copy that fit in one place only are down:
// every packing holds each of them there. Each one put down may leave another with one place,
// so they are put down until none is left so.
struct ForcedRest {
    // The pieces left, in the smallest box round the cells left.
    puzzle::Puzzle rest;
    std::vector<int> kept;                // for each type of rest, its type in the puzzle
    std::vector<puzzle::CellMask> forced; // for each type of the puzzle, its cells if forced
    std::size_t forced_count = 0;
    puzzle::Cube offset; // where rest's box lies in the puzzle's
};

// Contract: normal is a puzzle's normal form, placed[t] its type t's placements. The rest
// where it is worth searching instead of the puzzle: some piece is forced and some piece is
// not, and the count of the rest is the puzzle's. So the rest is taken only where the
// puzzle's counting group is the identity alone, under which the rest is counted too (its
// own box may have maps that the whole has not), its pieces turn in every way (one-sided
// pieces turn about the box's flat axis, which a smaller box may not keep), and the file
// names no pivot or symmetry piece. A piece of one copy that fits nowhere leaves the puzzle
// to the search, which finds no packing. The rest's split is the job's, so this choice
// belongs to the job's identity: a change to it may move some puzzle's parts and needs the
// job format's version raised (journal/job_identity.h).
std::optional<ForcedRest> forced_rest(const puzzle::Puzzle& normal,
                                      std::span<const std::vector<puzzle::CellMask>> placed);

// The rest as a puzzle of its own, counted in its own normal form: normal_type[t] is the
// puzzle's normal form's type of the rest's type t, characters[t] its characters.
struct RestPuzzle {
    puzzle::Normalisation normalised;
    std::vector<int> normal_type;
    std::vector<std::string> characters;
};
RestPuzzle rest_puzzle(const ForcedRest& forced, std::span<const std::string> characters);

// Puts the forced pieces back into the job of the rest: its cells are written through the
// puzzle's normal form (of normal_box, whose cells to_file takes to the file's, of
// file_cells cells) into the file's, the forced pieces stand in the line before any piece of
// the search is written, and the table facts name every type of the puzzle's normal form.
// characters[t]: the characters of the normal form's type t.
void put_forced_pieces(PackingJob& job, const ForcedRest& forced, const RestPuzzle& rest,
                       puzzle::BoxSize normal_box, std::span<const int> to_file, int file_cells,
                       std::span<const std::string> characters);

} // namespace cubepack
