// The registry and arena stores.
#include "tables/table_store.h"

#include <string>

#include "errors/fatal_error.h"
#include "tables/registry.h"

namespace cubepack {

void* RegistryStore::allocate(std::size_t size) {
    return registry_alloc(size);
}

void* ArenaStore::allocate(std::size_t size) {
    constexpr std::size_t Unit = sizeof(std::max_align_t);
    const std::size_t rounded = (size + Unit - 1) / Unit * Unit;
    if (rounded > limit_ - used_)
        fatal_error("the tables need more than " + std::to_string(limit_ >> 20) +
                    " MiB, the limit for one puzzle");
    used_ += rounded;
    if (rounded > chunk_left_) {
        // A block larger than a chunk gets a chunk of its own; the rest of the old one is
        // left unused, which wastes at most one block's worth per chunk.
        const std::size_t bytes = rounded > next_chunk_ ? rounded : next_chunk_;
        next_chunk_ = next_chunk_ < ChunkBytes ? next_chunk_ * 2 : ChunkBytes;
        // Left uninitialised: array() zeroes each block it hands out, so a tiny puzzle
        // touches the few pages it uses rather than the whole chunk.
        try {
            chunks_.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(bytes / Unit));
        } catch (const std::bad_alloc&) {
            fatal_error("out of memory while building the tables");
        }
        next_ = reinterpret_cast<std::byte*>(chunks_.back().get());
        chunk_left_ = bytes;
    }
    void* block = next_;
    next_ += rounded;
    chunk_left_ -= rounded;
    return block;
}

} // namespace cubepack
