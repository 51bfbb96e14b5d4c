#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tondoreel::testing {

// A palette file read back with zlib alone, for builds without libpng (Windows): every chunk's
// CRC checked, the header read, the image data inflated and the five row filters undone.
struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;                  // 3 (RGB) or 4 (RGBA), 8 bits each
    std::vector<std::uint8_t> pixels;  // rows top to bottom
};

// Fails the current test (and returns what it has) unless the file is a non-interlaced 8-bit
// RGB or RGBA PNG whose chunks are intact.
DecodedPng read_png_with_zlib(const std::filesystem::path& path);

}  // namespace tondoreel::testing
