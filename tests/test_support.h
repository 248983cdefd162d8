// Helpers shared by the test programs: a built-tables fixture, the known count of each work
// item, a fixed pseudo-random sequence and a probe for freed blocks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/cell_set.h"
#include "split/split_mix.h"

#include "tables/registry.h"
#include "tables/table_build.h"

#include "sanitized_build.h"
#ifdef CUBEPACK_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace cubepack::test {

// A suite that reads the tables: they are built once before its first test and released
// after its last.
class BuiltTablesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        release_all();
        built_root = build_tables();
    }
    static void TearDownTestSuite() { release_all(); }

    static inline PieceSetNode built_root = nullptr;
};

// The cells of a set, in increasing order, and as text such as "{1,3,4}" for messages.
inline std::vector<int> cells_of(std::uint64_t set) {
    std::vector<int> cells;
    for (int c = 0; c < BitPositions; ++c)
        if ((set >> c & 1U) != 0) cells.push_back(c);
    return cells;
}
inline std::vector<int> cells_of(CellSet s) {
    return cells_of(s.bits());
}

inline std::string cells_text(std::uint64_t set) {
    std::string text = "{";
    for (int c : cells_of(set)) {
        if (text.size() > 1) text += ',';
        text += std::to_string(c);
    }
    text += '}';
    return text;
}
inline std::string cells_text(CellSet s) {
    return cells_text(s.bits());
}

// The packings of each work item of the built-in job, in the work list's order, as the unsplit
// search counts them (both directions agree on every item, and they add up to 409963).
inline constexpr std::array<std::uint32_t, 40> ItemPackings{
    13048, 22993, 15350, 14537, 8750, 8496,  15091, 14975, 7562, 8415, 14363, 21924, 8068,  8035,
    10304, 8444,  7111,  7198,  9261, 11348, 8458,  6102,  9816, 7237, 6933,  21865, 13643, 5245,
    8372,  8332,  11809, 9523,  5619, 5093,  8478,  9434,  8447, 4746, 9936,  5602};

// A fixed pseudo-random sequence, so every run checks the same values.
using SplitMix = SplitMix64;

// Under AddressSanitizer a freed block stays poisoned while it sits in quarantine, which
// lets a test see that release_all really freed it. Without the sanitizer nothing can be
// observed, and the check passes trivially.
inline bool freed_or_unknown(const void* block) {
#ifdef CUBEPACK_TEST_ASAN
    return __asan_address_is_poisoned(block) != 0;
#else
    (void)block;
    return true;
#endif
}

} // namespace cubepack::test
