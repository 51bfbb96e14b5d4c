/*
 * Paints a list of colours as an RGB raster of vertical bands. The column lookup divides by the
 * width and its result indexes the colours unchecked, so both rely on the argument checks made
 * before any memory is reserved.
 */
#include "core/render/strip_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tondoreel {

namespace {

// The renderer's own ceiling on either side, as for a disc.
constexpr int MAX_STRIP_SIDE = 1 << 20;

}  // namespace

int strip_height_for(int width) {
    // Widths 1 to 3 divide to 0, which render_strip would refuse; they get height 1.
    return std::max(1, width / STRIP_HEIGHT_DIVISOR);
}

std::size_t strip_wedge_at(int x, int width, std::size_t wedge_count) {
    // For 0 <= x < width the quotient stays below wedge_count. A centre exactly on a boundary goes
    // to the right-hand wedge: x = 2, width 10, 4 wedges gives 5 * 4 / 20 = 1.
    const auto numerator = (2 * static_cast<std::uint64_t>(x) + 1) * wedge_count;
    return static_cast<std::size_t>(numerator / (2 * static_cast<std::uint64_t>(width)));
}

StripImage render_strip(std::span<const RgbColor> colors, int width, int height) {
    if (colors.empty()) {
        throw std::invalid_argument("At least one colour is needed to paint a palette");
    }
    if (width <= 0 || width > MAX_STRIP_SIDE || height <= 0 || height > MAX_STRIP_SIDE) {
        throw std::invalid_argument("Strip size out of range: " + std::to_string(width) + " x " +
                                    std::to_string(height));
    }
    StripImage img{.width = width, .height = height, .pixels = {}};
    const auto row_bytes = static_cast<std::size_t>(width) * 3;
    img.pixels.resize(row_bytes * static_cast<std::size_t>(height));
    // The first row is painted column by column; every other row is a copy of it.
    std::uint8_t* first = img.pixels.data();
    for (int x = 0; x < width; ++x) {
        const RgbColor& color = colors[strip_wedge_at(x, width, colors.size())];
        std::uint8_t* pixel = first + static_cast<std::size_t>(x) * 3;
        pixel[0] = color.r;
        pixel[1] = color.g;
        pixel[2] = color.b;
    }
    for (int y = 1; y < height; ++y) {
        // Source and destination rows never overlap, as memcpy requires.
        std::memcpy(first + static_cast<std::size_t>(y) * row_bytes, first, row_bytes);
    }
    return img;
}

}  // namespace tondoreel
