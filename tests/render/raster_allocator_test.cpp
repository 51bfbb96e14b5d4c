#include "core/render/raster_allocator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tondoreel {
namespace {

class RasterAllocatorTest : public ::testing::TestWithParam<std::size_t> {};

// Every byte of a block is usable and keeps its value; large blocks start on a huge page.
TEST_P(RasterAllocatorTest, BlocksAreWholeAndLargeOnesHugePageAligned) {
    const std::size_t bytes = GetParam();
    auto* block = static_cast<unsigned char*>(allocate_raster_bytes(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[bytes - 1], 0xA5);
#ifndef _WIN32  // Windows grants large pages to privileged processes only: the heap serves
    if (bytes >= (std::size_t{16} << 20)) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u);
    }
#endif
    free_raster_bytes(block, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RasterAllocatorTest,
                         ::testing::Values(1, 4095, (std::size_t{8} << 20) - 1,
                                           std::size_t{8} << 20, (std::size_t{8} << 20) + 1,
                                           (std::size_t{16} << 20) + 3, 8000u * 8000u * 4u),
                         [](const auto& info) { return "bytes_" + std::to_string(info.param); });

TEST(RasterBytesTest, BehavesAsAVectorOfZeroedBytes) {
    RasterBytes pixels(std::size_t{20} << 20, 0);
    EXPECT_EQ(pixels.size(), std::size_t{20} << 20);
    EXPECT_EQ(pixels.front(), 0);
    EXPECT_EQ(pixels.back(), 0);
    pixels.back() = 7;
    const RasterBytes copy = pixels;
    EXPECT_EQ(copy, pixels);
    RasterBytes moved = std::move(pixels);
    EXPECT_EQ(moved.back(), 7);
}

}  // namespace
}  // namespace tondoreel
