// The allocation registry: blocks recorded in allocation order, each released exactly once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "tables/registry.h"

#include "test_support.h"

namespace cubepack {
namespace {

using test::freed_or_unknown;

// Block sizes of varied shape, including the zero-byte request and one large block.
constexpr std::size_t SampleSizes[] = {0, 1, 3, 8, 16, 24, 100, 4096, 1U << 20};

class RegistryTest : public testing::Test {
protected:
    void SetUp() override { release_all(); }
    void TearDown() override { release_all(); }
};

TEST_F(RegistryTest, ReleaseWithNothingRecordedFreesNothing) {
    EXPECT_EQ(registry_count(), 0U);
    release_all();
    EXPECT_EQ(registry_count(), 0U);
}

TEST_F(RegistryTest, RecordsEveryBlockInOrderAndFreesEachOnce) {
    constexpr std::size_t BlockCount = 1000;
    std::vector<const void*> handed_out;
    for (std::size_t i = 0; i < BlockCount; ++i) {
        const std::size_t size = SampleSizes[i % std::size(SampleSizes)];
        void* block = registry_alloc(size);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, size); // the whole block must be writable
        handed_out.push_back(block);
        ASSERT_EQ(registry_count(), i + 1);
    }
    for (std::size_t i = 0; i < BlockCount; ++i) EXPECT_EQ(registry_entry(i), handed_out[i]) << i;
    EXPECT_EQ(std::set<const void*>(handed_out.begin(), handed_out.end()).size(), BlockCount)
        << "every block, even a zero-byte one, must be distinct";

    release_all();
    EXPECT_EQ(registry_count(), 0U);
    for (std::size_t i = 0; i < BlockCount; ++i) EXPECT_TRUE(freed_or_unknown(handed_out[i])) << i;

    // A second release must not touch the blocks again (a double free stops the sanitizer run).
    release_all();
    EXPECT_EQ(registry_count(), 0U);
}

TEST_F(RegistryTest, StartsAgainFromTheFirstEntryAfterRelease) {
    for (int i = 0; i < 10; ++i) registry_alloc(32);
    release_all();
    void* first = registry_alloc(8);
    void* second = registry_alloc(8);
    ASSERT_EQ(registry_count(), 2U);
    EXPECT_EQ(registry_entry(0), first);
    EXPECT_EQ(registry_entry(1), second);
}

struct Record {
    std::uint64_t a;
    const void* b;
    std::int32_t c;
};

TEST_F(RegistryTest, ArrayBlocksStartAllZeroEvenOnReusedMemory) {
    // Dirty a block and free it, so that the allocator is likely to hand the same memory
    // back for the array of the same size.
    constexpr std::size_t Count = 37;
    std::memset(registry_alloc(Count * sizeof(Record)), 0xFF, Count * sizeof(Record));
    release_all();

    const Record* records = registry_alloc_array<Record>(Count);
    ASSERT_EQ(registry_count(), 1U);
    EXPECT_EQ(registry_entry(0), records);
    for (std::size_t i = 0; i < Count; ++i) {
        EXPECT_EQ(records[i].a, 0U) << i;
        EXPECT_EQ(records[i].b, nullptr) << i;
        EXPECT_EQ(records[i].c, 0) << i;
    }
}

TEST(RegistryDeathTest, StopsWithAMessageOnTheBlockPastCapacity) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            release_all();
            for (std::size_t i = 0; i < RegistryCapacity; ++i) registry_alloc(1);
            // Written only when every allocation up to the capacity has succeeded.
            std::fprintf(stderr, "recorded %zu blocks; ", registry_count());
            registry_alloc(1);
        },
        testing::ExitedWithCode(2), "recorded 50000 blocks; cubepack: capacity exceeded: ");
}

} // namespace
} // namespace cubepack
