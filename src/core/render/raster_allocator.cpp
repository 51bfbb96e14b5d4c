#include "core/render/raster_allocator.h"

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <new>

namespace tondoreel {

#ifdef _WIN32

// Windows gives large pages only to processes holding SeLockMemoryPrivilege, and hands out
// large blocks as fresh zeroed pages anyway: the heap serves every raster there.
void* allocate_raster_bytes(std::size_t bytes) {
    return ::operator new(bytes);
}

void free_raster_bytes(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

#else

namespace {

constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// Below this the heap serves better: a mapping of its own would waste most of a huge page.
constexpr std::size_t MAPPED_FROM_BYTES = 4 * HUGE_PAGE_BYTES;

std::size_t round_up(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

std::size_t page_bytes() {
    static const auto bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
}

}  // namespace

void* allocate_raster_bytes(std::size_t bytes) {
    if (bytes < MAPPED_FROM_BYTES) {
        return ::operator new(bytes);
    }
    // Map a little more than needed and trim both ends so that the block starts on a huge page.
    const std::size_t length = round_up(bytes, page_bytes());
    const std::size_t mapped = length + HUGE_PAGE_BYTES;
    void* region =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = round_up(start, HUGE_PAGE_BYTES);
    if (aligned > start) {
        ::munmap(region, aligned - start);
    }
    const std::size_t tail = (start + mapped) - (aligned + length);
    if (tail > 0) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    // Only a hint: without huge pages the raster still works, in small pages.
    // Page arithmetic on the mapping's address is what aligning it to a huge page means.
    void* raster = reinterpret_cast<void*>(aligned);  // NOLINT(performance-no-int-to-ptr)
#ifdef MADV_HUGEPAGE  // Linux only; elsewhere the aligned mapping is all there is
    ::madvise(raster, length, MADV_HUGEPAGE);
#endif
    return raster;
}

void free_raster_bytes(void* block, std::size_t bytes) noexcept {
    if (bytes < MAPPED_FROM_BYTES) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, round_up(bytes, page_bytes()));
}

#endif

}  // namespace tondoreel
