#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tondoreel {

// The PNG row filters (filter method 0). ADAPTIVE lets the writer pick one per row.
enum class PngFilter { NONE, SUB, UP, AVERAGE, PAETH, ADAPTIVE };

// The deflate strategies of zlib.
enum class PngStrategy { DEFAULT, FILTERED, HUFFMAN_ONLY, RLE, FIXED };

std::string_view to_string(PngFilter filter);
std::string_view to_string(PngStrategy strategy);

// How the pixels are compressed. An absent field leaves libpng's own default in force.
struct PngOptions {
    int compression_level = 9;
    std::optional<PngFilter> filter;
    std::optional<PngStrategy> strategy;
    std::optional<int> memory_level;  // 1..9, zlib's hash table size

    // libpng as it comes, at the highest compression level: adaptive filtering per row.
    static PngOptions libpng_defaults();

    // The settings that give the smallest palette files for a row of `width` pixels of
    // `channels` bytes each, as measured by bench_palette.
    static PngOptions smallest_for(int width, int channels);
};

// An 8-bit RGB (3 channels) or RGBA (4 channels) image, rows top to bottom, no padding.
struct PngImageView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;
};

// Writes `image` as a PNG stream onto the open descriptor `fd`: 8 bits per channel, colour type
// 2 or 6, no interlacing, and only the critical chunks IHDR, IDAT and IEND. Returns the number of
// bytes written. `should_cancel`, when given, is asked between groups of rows; a true answer
// stops the write with SaveCancelled. Failures of the system's writes throw std::system_error
// with errno's code; other failures of the encoder throw std::runtime_error with its message.
std::size_t write_png(int fd, PngImageView image, const PngOptions& options,
                      const std::function<bool()>& should_cancel = {});

}  // namespace tondoreel
