// Registry of heap blocks, released in one pass at the end of the run.
#include "tables/registry.h"

#include <array>
#include <cstdlib>

#include "errors/fatal_error.h"

namespace cubepack {
namespace {

// A plain array and count rather than a growing container: its size is fixed up front,
// so recording a block never allocates.
std::array<void*, RegistryCapacity> Blocks{};
std::size_t BlockCount = 0;

} // namespace

void* registry_alloc(std::size_t size) {
    check_capacity(BlockCount, RegistryCapacity, "the allocation registry");
    // A zero-byte request still gets a distinct block of its own.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) fatal_error("out of memory while building the tables");
    Blocks[BlockCount++] = block;
    return block;
}

void release_all() {
    for (std::size_t i = 0; i < BlockCount; ++i) {
        std::free(Blocks[i]);
        Blocks[i] = nullptr;
    }
    BlockCount = 0;
}

std::size_t registry_count() {
    return BlockCount;
}

const void* registry_entry(std::size_t i) {
    return Blocks[i];
}

} // namespace cubepack
