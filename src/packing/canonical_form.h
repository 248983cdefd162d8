// The box's rotations applied to whole packings, and the least rotated text as a packing's name.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "packing/cube_rotations.h"
#include "packing/packing_text.h"

namespace cubepack::packing {

inline constexpr Extents Box{BoxX, BoxY, BoxZ};

// The rotations of the 3 x 4 x 5 box: the identity, then the half turns.
std::span<const Rotation> box_rotations();

// The packing turned as a whole: the piece on cell c moves to the image of c.
Packing rotate_packing(const Packing& packing, const Rotation& r);

struct CanonicalForm {
    Packing packing;          // the least of the rotated packings, compared as text
    std::size_t rotation = 0; // the index in box_rotations() of a rotation that gives it
};

// Two packings are copies of each other under the box's rotations exactly when their
// canonical forms are equal.
CanonicalForm canonical_form(const Packing& packing);

// "the same packing", "turned a half turn about x", ...: how r moves a packing, for messages.
std::string describe_rotation(const Rotation& r);

} // namespace cubepack::packing
