#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace tondoreel {

// One representative colour: R, G, B, each 0 to 255.
struct RgbColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const RgbColor& c) {
    return os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

// One pixel as three 8-bit channels in R, G, B order.
using Pixel = std::array<std::uint8_t, 3>;

// A pool of pixels, one row per pixel; may be empty.
using PixelArray = std::vector<Pixel>;

// Read-only view of pixels, so that pooled thumbnails are never copied to be reduced.
using PixelView = std::span<const Pixel>;

}  // namespace tondoreel
