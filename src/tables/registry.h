// The allocation registry: owner of every heap block that the table build makes.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace cubepack {

inline constexpr std::size_t RegistryCapacity = 50000;

// Contract: returns a block of size bytes and records it for release_all. Stops the program
// with a message when the allocation fails or the registry already holds RegistryCapacity
// blocks. The block's contents are unspecified.
void* registry_alloc(std::size_t size);

// An array of count value-initialised (all-zero) records, owned by the registry.
template <typename T>
T* registry_alloc_array(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    void* block = registry_alloc(count * sizeof(T));
    auto* first = static_cast<T*>(block);
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(first + i)) T{};
    return first;
}

// Frees every recorded block, oldest first, and leaves the registry empty.
void release_all();

// The number of blocks recorded and not yet released.
std::size_t registry_count();

// The block recorded at position i (0 = oldest).
const void* registry_entry(std::size_t i);

} // namespace cubepack
