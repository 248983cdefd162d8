// Rotating packings cell by cell through the box's own rotation list.
#include "packing/canonical_form.h"

#include <vector>

namespace cubepack::packing {

// Applies the box's rotations to whole packings and picks the least image as the canonical form.
// The rotation list is built on the first call and kept, so the span stays valid and an index into
// it keeps its meaning.
std::span<const Rotation> box_rotations() {
    static const std::vector<Rotation> rotations = rotations_of_box(Box);
    return rotations;
}

Packing rotate_packing(const Packing& packing, const Rotation& r) {
    Packing out;
    for (int z = 0; z < BoxZ; ++z)
        for (int y = 0; y < BoxY; ++y)
            for (int x = 0; x < BoxX; ++x) {
                const auto [x2, y2, z2] = rotate_point(r, {x, y, z}, Box);
                out.pieces[static_cast<std::size_t>(cell_index(x2, y2, z2))] =
                    packing.pieces[static_cast<std::size_t>(cell_index(x, y, z))];
            }
    return out;
}

CanonicalForm canonical_form(const Packing& packing) {
    const std::span<const Rotation> rotations = box_rotations();
    // Starts from the packing unturned, which relies on the identity being rotation 0.
    CanonicalForm least{packing, 0};
    for (std::size_t i = 1; i < rotations.size(); ++i) {
        const Packing turned = rotate_packing(packing, rotations[i]);
        // Strictly less, so among rotations giving the same least packing the earliest index is
        // kept.
        if (turned < least.packing) least = {turned, i};
    }
    return least;
}

std::string describe_rotation(const Rotation& r) {
    static constexpr std::array<const char*, 3> Names{"x", "y", "z"};
    int kept = -1;
    int flips = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (r.axis[i] != static_cast<int>(i)) return "turned by a rotation of the box";
        if (r.reversed[i])
            ++flips;
        else
            kept = static_cast<int>(i);
    }
    if (flips == 0) return "the same packing";
    // A half turn reverses two axes and keeps the third: with x and y reversed, kept is 2, giving
    // "z".
    return std::string("turned a half turn about ") + Names[static_cast<std::size_t>(kept)];
}

} // namespace cubepack::packing
