#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel::testing {

// What a PNG file holds, read back independently of the writer under test.
struct PngFile {
    std::vector<std::string> chunk_types;  // in file order
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace = 0;
    std::vector<std::uint8_t> pixels;  // decoded by libpng, 3 or 4 bytes per pixel as stored
    // The IDAT chunks' data inflated by zlib on its own, to the end of the stream (which checks
    // its Adler-32): how many bytes came out, and zlib's complaint, empty when it had none.
    std::size_t inflated_bytes = 0;
    std::string zlib_error;
};

// Reads the chunk list and header from the bytes, inflates the image data with zlib and decodes
// the pixels through libpng.
// Fails the current test (and returns what it has) when the file is not a readable PNG.
PngFile read_png_file(const std::filesystem::path& path);

// Checks what every palette file must be: IHDR, then IDAT chunks only, then IEND; 8-bit RGB or
// RGBA of the given size, not interlaced; image data that zlib inflates on its own, exactly one
// filter byte and one row of pixels per row. The pixels are the caller's to compare.
void expect_palette_layout(const PngFile& png, int width, int height, int channels);

// Colours that differ from wedge to wedge in every channel.
std::vector<RgbColor> wheel_colors(std::size_t n);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace tondoreel::testing
