#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tondoreel {

// The PNG row filters (filter method 0).
enum class PngFilter { NONE, SUB, UP, AVERAGE, PAETH };

// The deflate strategies of zlib.
enum class PngStrategy { DEFAULT, FILTERED, HUFFMAN_ONLY, RLE, FIXED };

std::string_view to_string(PngFilter filter);
std::string_view to_string(PngStrategy strategy);

// How the pixels are compressed. An absent field leaves libpng's own default in force.
struct PngOptions {
    std::optional<int> compression_level = 9;  // absent: libpng's default, zlib's level 6
    std::optional<PngFilter> filter;
    std::optional<PngStrategy> strategy;
    std::optional<int> memory_level;  // 1..9, zlib's hash table size

    // The settings that give the smallest palette files for a row of `width` pixels of
    // `channels` bytes each, as measured by bench_palette.
    static PngOptions smallest_for(int width, int channels);
};

// zlib's numbers for these settings, with libpng's defaults filled in where a field is absent.
int zlib_level(const PngOptions& options);
int zlib_strategy(const PngOptions& options);
int zlib_memory_level(const PngOptions& options);

// An 8-bit RGB (3 channels) or RGBA (4 channels) image, rows top to bottom, no padding.
struct PngImageView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
};

// Throws std::invalid_argument unless `image` is a non-empty RGB or RGBA image.
void check_png_image(const PngImageView& image);

}  // namespace tondoreel
