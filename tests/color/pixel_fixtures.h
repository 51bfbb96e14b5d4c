#pragma once

#include <initializer_list>
#include <ostream>

#include "core/color/rgb_color.h"

namespace tondoreel::testing {

inline PixelArray repeated(Pixel pixel, std::size_t count) {
    return PixelArray(count, pixel);
}

// The arrays one after another, in order, as pools are joined.
inline PixelArray joined(std::initializer_list<PixelArray> parts) {
    PixelArray all;
    for (const PixelArray& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// 256 greys (v, v, v), one for each v from 0 to 255, darkest first.
inline PixelArray grey_ramp() {
    PixelArray greys;
    for (int v = 0; v < 256; ++v) {
        greys.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    }
    return greys;
}

inline RgbColor as_color(Pixel p) {
    return {p[0], p[1], p[2]};
}

// Table rows print as their name, so that test listings stay readable.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

}  // namespace tondoreel::testing
