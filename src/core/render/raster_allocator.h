#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tondoreel {

// Memory for large rasters. A palette raster is hundreds of megabytes that are written once from
// top to bottom; in ordinary 4 KiB pages its first touch costs tens of thousands of page
// faults, more than painting it. Large blocks are therefore mapped straight from the system,
// aligned to 2 MiB and marked for transparent huge pages; small ones come from the heap.
void* allocate_raster_bytes(std::size_t bytes);  // throws std::bad_alloc
void free_raster_bytes(void* block, std::size_t bytes) noexcept;

template <class T>
struct RasterAllocator {
    using value_type = T;

    RasterAllocator() noexcept = default;
    template <class U>
    RasterAllocator(const RasterAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocate_raster_bytes(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { free_raster_bytes(block, n * sizeof(T)); }

    template <class U>
    bool operator==(const RasterAllocator<U>&) const noexcept {
        return true;
    }
};

// Contiguous raster bytes; a std::vector in all but its allocator.
using RasterBytes = std::vector<std::uint8_t, RasterAllocator<std::uint8_t>>;

}  // namespace tondoreel
