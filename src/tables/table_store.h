// Where the table build puts its records: the registry for the built-in puzzle, an arena for others.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace cubepack {

// The one thing the builders need from their owner: blocks that stay where they are until
// the owner releases them all, so that the tables can point into each other freely.
class TableStore {
public:
    virtual ~TableStore() = default;

    // An array of count value-initialised (all-zero) records.
    template <typename T>
    T* array(std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        static_assert(alignof(T) <= alignof(std::max_align_t));
        auto* first = static_cast<T*>(allocate(count * sizeof(T)));
        for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(first + i)) T{};
        return first;
    }

protected:
    // A block of size bytes, aligned for any record; stops the program when it cannot.
    virtual void* allocate(std::size_t size) = 0;
};

// The built-in build's store: the allocation registry, with its fixed capacity and its
// release_all.
class RegistryStore final : public TableStore {
protected:
    void* allocate(std::size_t size) override;
};

// A puzzle's store: large chunks handed out in order and freed with the arena. A puzzle may
// need far more blocks than the registry holds, and a chunk costs one allocation for many.
class ArenaStore final : public TableStore {
public:
    // Contract: stops the program with a message once more than byte_limit bytes are asked for.
    explicit ArenaStore(std::size_t byte_limit) : limit_(byte_limit) {}

    [[nodiscard]] std::size_t bytes_used() const { return used_; }

protected:
    void* allocate(std::size_t size) override;

private:
    // The chunks grow from a few pages to ChunkBytes, each twice the one before: a tiny
    // puzzle's tables, some KiB, then come from the heap as they are, with no mapping of a
    // whole MiB to make and unmake, with its page faults.
    static constexpr std::size_t FirstChunkBytes = std::size_t{16} << 10;
    static constexpr std::size_t ChunkBytes = std::size_t{1} << 20;
    std::size_t next_chunk_ = FirstChunkBytes;
    std::vector<std::unique_ptr<std::max_align_t[]>> chunks_;
    std::byte* next_ = nullptr;  // the first free byte of the last chunk
    std::size_t chunk_left_ = 0; // and how many follow it
    std::size_t used_ = 0;
    std::size_t limit_;
};

} // namespace cubepack
