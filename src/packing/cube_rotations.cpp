// Picks out the rotations of the cube that leave a box in place.
#include "packing/cube_rotations.h"

namespace cubepack::packing {

std::vector<Rotation> rotations_of_box(const Extents& box) {
    std::vector<Rotation> out;
    for (const Rotation& r : CubeRotations)
        if (rotated_extents(r, box) == box) out.push_back(r);
    return out;
}

} // namespace cubepack::packing
