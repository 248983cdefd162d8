// The canonical forms of the packings seen, packed four bits a cell, in a hash map.
#include "packing/duplicate_finder.h"

#include "packing/canonical_form.h"

namespace cubepack::packing {
namespace {

constexpr std::size_t CellsPerWord = 16;
constexpr int BitsPerCell = 4;

const Rotation& inverse_of(const Rotation& r) {
    for (const Rotation& candidate : box_rotations()) {
        bool undoes = true;
        for (int c = 0; c < CellCount && undoes; ++c) {
            const Point p{c % RowCells, c / RowCells % BoxY, c / LayerCells};
            undoes = rotate_point(candidate, rotate_point(r, p, Box), Box) == p;
        }
        if (undoes) return candidate;
    }
    return box_rotations().front(); // a group holds every inverse, so this is never reached
}

Packing unpack(const std::array<std::uint64_t, 4>& words) {
    Packing p;
    for (std::size_t c = 0; c < p.pieces.size(); ++c)
        p.pieces[c] = static_cast<std::uint8_t>(
            words[c / CellsPerWord] >> (BitsPerCell * (c % CellsPerWord)) & 0xFU);
    return p;
}

} // namespace

std::size_t DuplicateFinder::PackedHash::operator()(const PackedPacking& p) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t w : p) {
        h ^= w + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 31));
}

std::optional<Repeat> DuplicateFinder::add(const Packing& packing, LinePlace place) {
    const CanonicalForm canonical = canonical_form(packing);
    PackedPacking key{};
    for (std::size_t c = 0; c < canonical.packing.pieces.size(); ++c)
        key[c / CellsPerWord] |= std::uint64_t{canonical.packing.pieces[c]}
                                 << (BitsPerCell * (c % CellsPerWord));

    const auto [it, inserted] =
        seen_.try_emplace(key, Sighting{place, static_cast<std::uint8_t>(canonical.rotation)});
    if (inserted) return std::nullopt;

    // Rebuild the first packing from the stored form to name the turn between the two.
    const std::span<const Rotation> rotations = box_rotations();
    const Packing first = rotate_packing(unpack(key), inverse_of(rotations[it->second.rotation]));
    std::string how = "turned by a rotation of the box";
    for (const Rotation& r : rotations)
        if (rotate_packing(first, r) == packing) {
            how = describe_rotation(r);
            break;
        }
    return Repeat{it->second.place, how};
}

} // namespace cubepack::packing
