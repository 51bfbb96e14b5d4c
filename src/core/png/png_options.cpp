#include "core/png/png_options.h"

#include <zlib.h>

#include <cstddef>
#include <stdexcept>

namespace tondoreel {

namespace {

// zlib cannot refer back further than its window (32 KiB) less its look-ahead (262 bytes).
constexpr std::size_t DEFLATE_REACH = 32768 - 262;

// libpng's own choices when a program leaves them alone.
constexpr int LIBPNG_LEVEL = 6;  // Z_DEFAULT_COMPRESSION
constexpr int LIBPNG_MEMORY_LEVEL = 8;

}  // namespace

std::string_view to_string(PngFilter filter) {
    switch (filter) {
        case PngFilter::NONE:
            return "none";
        case PngFilter::SUB:
            return "sub";
        case PngFilter::UP:
            return "up";
        case PngFilter::AVERAGE:
            return "average";
        case PngFilter::PAETH:
            return "paeth";
    }
    return "?";
}

std::string_view to_string(PngStrategy strategy) {
    switch (strategy) {
        case PngStrategy::DEFAULT:
            return "default";
        case PngStrategy::FILTERED:
            return "filtered";
        case PngStrategy::HUFFMAN_ONLY:
            return "huffman";
        case PngStrategy::RLE:
            return "rle";
        case PngStrategy::FIXED:
            return "fixed";
    }
    return "?";
}

PngOptions PngOptions::smallest_for(int width, int channels) {
    // A palette row is a few flat runs and mostly repeats the row above. While the row above is
    // within deflate's reach, unfiltered rows compress best and fastest: the whole row is found
    // again as long matches. Wider rows lose that match, and the UP filter turns every repeated
    // byte into a zero instead.
    const std::size_t filtered_row_bytes = static_cast<std::size_t>(width) * channels + 1;
    PngOptions options;
    options.filter = filtered_row_bytes <= DEFLATE_REACH ? PngFilter::NONE : PngFilter::UP;
    options.strategy = PngStrategy::DEFAULT;
    return options;
}

int zlib_level(const PngOptions& options) {
    return options.compression_level.value_or(LIBPNG_LEVEL);
}

int zlib_strategy(const PngOptions& options) {
    if (!options.strategy) {
        // libpng filters rows unless told otherwise, and then compresses for filtered data.
        return options.filter == PngFilter::NONE ? Z_DEFAULT_STRATEGY : Z_FILTERED;
    }
    switch (*options.strategy) {
        case PngStrategy::DEFAULT:
            return Z_DEFAULT_STRATEGY;
        case PngStrategy::FILTERED:
            return Z_FILTERED;
        case PngStrategy::HUFFMAN_ONLY:
            return Z_HUFFMAN_ONLY;
        case PngStrategy::RLE:
            return Z_RLE;
        case PngStrategy::FIXED:
            return Z_FIXED;
    }
    return Z_DEFAULT_STRATEGY;
}

int zlib_memory_level(const PngOptions& options) {
    return options.memory_level.value_or(LIBPNG_MEMORY_LEVEL);
}

void check_png_image(const PngImageView& image) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        (image.channels != 3 && image.channels != 4)) {
        throw std::invalid_argument("Not an 8-bit RGB or RGBA image");
    }
}

}  // namespace tondoreel
