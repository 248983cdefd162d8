// The canonical forms of a puzzle's packings seen, packed a few bits a cell, in a hash map.
#include "packing/puzzle_duplicates.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

namespace cubepack::packing {
namespace {

// Recognises a packing that was met before, as it is or turned. add reduces it to a canonical
// form, pack squeezes the copy numbers of the target's cells into words, and find_or_add looks
// these up in one of two maps, chosen by key length. On a repeat the stored key is unpacked and
// turned back to the first packing, so that the turn between the two can be named. For this pack
// and unpack must visit the cells in the same order with the same number of bits.
constexpr int WordBits = 64;

// Tries each h until going through g and then h brings every cell back to itself; a quarter turn
// finds the quarter turn the other way.
std::size_t inverse_of(const PuzzleRules& rules, std::size_t g) {
    const std::span<const puzzle::BoxRotation> group = rules.group();
    const int cells = rules.puzzle().box.cells();
    for (std::size_t h = 0; h < group.size(); ++h) {
        bool undoes = true;
        for (int c = 0; c < cells && undoes; ++c)
            undoes = group[h].image[group[g].image[static_cast<std::size_t>(c)]] == c;
        if (undoes) return h;
    }
    return 0; // a group holds every inverse, so this is never reached
}

} // namespace

PuzzleCanonicalForm canonical_form(const PuzzleRules& rules, const PuzzlePacking& packing) {
    // Starts from a rotated copy, not from packing itself, because rotate also renumbers the
    // copies. The strict comparison below keeps the lowest index when several rotations give the
    // same least form.
    PuzzleCanonicalForm least{rules.rotate(packing, 0), 0};
    for (std::size_t g = 1; g < rules.group().size(); ++g) {
        PuzzlePacking turned = rules.rotate(packing, g);
        if (turned < least.packing) least = {turned, g};
    }
    return least;
}

// With 12 copies the highest number is 11, which takes 4 bits; 60 target cells then need 240 bits,
// rounded up to 4 words. A single copy would give 0 bits, hence the minimum of 1. bits_ must stay
// declared before words_, which is computed from it.
PuzzleDuplicateFinder::PuzzleDuplicateFinder(const PuzzleRules& rules, bool rotated_copies_distinct)
    : rules_(rules), rotated_copies_distinct_(rotated_copies_distinct),
      bits_(std::max(1, static_cast<int>(std::bit_width(rules.copies().size() - 1)))),
      words_(static_cast<std::size_t>((rules.puzzle().target.count() * bits_ + WordBits - 1) /
                                      WordBits)) {}

std::size_t PuzzleDuplicateFinder::KeyHash::operator()(const Key& key) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t w : key) {
        h ^= w + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ULL;
    }
    // The multiplications carry bits only upwards, so the high half is folded into the low one.
    return static_cast<std::size_t>(h ^ (h >> 31));
}

std::size_t PuzzleDuplicateFinder::KeyHash::operator()(const std::string& key) const noexcept {
    return std::hash<std::string>{}(key);
}

PuzzleDuplicateFinder::WideKey PuzzleDuplicateFinder::pack(const PuzzlePacking& packing) const {
    WideKey key{};
    int bit = 0;
    rules_.puzzle().target.for_each([&](int cell) {
        const std::uint64_t copy = packing.cells[static_cast<std::size_t>(cell)];
        // With 6 bits a cell, the eleventh cell starts at bit 60: its low 4 bits go here and the
        // other 2 into the next word.
        key[static_cast<std::size_t>(bit / WordBits)] |= copy << (bit % WordBits);
        // A number may straddle two words.
        if (bit % WordBits + bits_ > WordBits)
            key[static_cast<std::size_t>(bit / WordBits + 1)] |=
                copy >> (WordBits - bit % WordBits);
        bit += bits_;
    });
    return key;
}

PuzzlePacking PuzzleDuplicateFinder::unpack(const WideKey& key) const {
    PuzzlePacking packing;
    const std::uint64_t mask = (std::uint64_t{1} << bits_) - 1;
    int bit = 0;
    rules_.puzzle().target.for_each([&](int cell) {
        std::uint64_t copy = key[static_cast<std::size_t>(bit / WordBits)] >> (bit % WordBits);
        if (bit % WordBits + bits_ > WordBits)
            copy |= key[static_cast<std::size_t>(bit / WordBits + 1)]
                    << (WordBits - bit % WordBits);
        // The mask cuts off the bits of the cells that follow in the same word.
        packing.cells[static_cast<std::size_t>(cell)] = static_cast<std::uint8_t>(copy & mask);
        bit += bits_;
    });
    return packing;
}

std::optional<PuzzleDuplicateFinder::Sighting>
PuzzleDuplicateFinder::find_or_add(const WideKey& key, Sighting sighting) {
    // words_ is fixed for a finder, so it uses one map throughout. Words past the key's end are
    // zero in every key and can be left out. In both maps try_emplace leaves an earlier sighting
    // untouched.
    if (words_ <= std::tuple_size_v<Key>) {
        Key small{};
        std::copy_n(key.begin(), small.size(), small.begin());
        const auto [it, inserted] = seen_.try_emplace(small, sighting);
        if (inserted) return std::nullopt;
        return it->second;
    }
    std::string bytes(words_ * sizeof(std::uint64_t), '\0');
    std::memcpy(bytes.data(), key.data(), bytes.size());
    const auto [it, inserted] = seen_wide_.try_emplace(std::move(bytes), sighting);
    if (inserted) return std::nullopt;
    return it->second;
}

std::optional<Repeat> PuzzleDuplicateFinder::add(const PuzzlePacking& packing, LinePlace place) {
    // The identity alone still numbers a type's copies anew, so swapped copies stay one.
    const PuzzleCanonicalForm canonical = rotated_copies_distinct_
                                              ? PuzzleCanonicalForm{rules_.rotate(packing, 0), 0}
                                              : canonical_form(rules_, packing);
    const WideKey key = pack(canonical.packing);
    const std::optional<Sighting> seen =
        find_or_add(key, Sighting{place, static_cast<std::uint8_t>(canonical.rotation)});
    if (!seen) return std::nullopt;

    // Rebuild the first packing from the stored form to name the turn between the two.
    const PuzzlePacking first = rules_.rotate(unpack(key), inverse_of(rules_, seen->rotation));
    std::string how = "turned by a rotation of the box";
    // rotate numbers the copies by lowest cell, so packing must be numbered that way too, as
    // read_line demands, or no turn will match.
    for (std::size_t g = 0; g < rules_.group().size(); ++g)
        if (rules_.rotate(first, g) == packing) {
            how = rules_.describe_rotation(g);
            break;
        }
    return Repeat{seen->place, how};
}

} // namespace cubepack::packing
