/*
 * Replaces each byte of a row by its difference, modulo 256, from a prediction made of its
 * neighbours to the left and above, or copies the row as it is. Predictions read the unfiltered
 * input and not the output, so rows can be filtered in any order; `out` must not overlap `row`.
 */
#include "core/png/png_row_filter.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tondoreel {

namespace {

// Ties go to left, then up, then up_left. A decoder breaks them the same way, so another order
// would spoil the image. For left 25, up 10 and up_left 20 the estimate is 15, the distances are
// 10, 5 and 5, and up wins.
std::uint8_t paeth(int left, int up, int up_left) {
    const int estimate = left + up - up_left;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_up_left = std::abs(estimate - up_left);
    if (to_left <= to_up && to_left <= to_up_left) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(to_up <= to_up_left ? up : up_left);
}

}  // namespace

void filter_png_row(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above,
                    std::size_t row_bytes, int pixel_bytes, std::uint8_t* out) {
    const auto back = static_cast<std::size_t>(pixel_bytes);
    std::uint8_t* filtered = out + 1;
    auto left = [&](std::size_t i) { return i >= back ? row[i - back] : 0; };
    auto up = [&](std::size_t i) { return above != nullptr ? above[i] : 0; };
    auto up_left = [&](std::size_t i) {
        return above != nullptr && i >= back ? above[i - back] : 0;
    };
    switch (filter) {
        case PngFilter::NONE:
            out[0] = 0;
            std::memcpy(filtered, row, row_bytes);
            return;
        case PngFilter::SUB:
            out[0] = 1;
            for (std::size_t i = 0; i < row_bytes; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - left(i));
            }
            return;
        case PngFilter::UP:
            out[0] = 2;
            for (std::size_t i = 0; i < row_bytes; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - up(i));
            }
            return;
        case PngFilter::AVERAGE:
            out[0] = 3;
            for (std::size_t i = 0; i < row_bytes; ++i) {
                // The sum is an int, so it does not wrap before it is halved: left 200 and up 101
                // predict 150, and a row byte of 140 is stored as 246.
                filtered[i] = static_cast<std::uint8_t>(row[i] - (left(i) + up(i)) / 2);
            }
            return;
        case PngFilter::PAETH:
            out[0] = 4;
            for (std::size_t i = 0; i < row_bytes; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - paeth(left(i), up(i), up_left(i)));
            }
            return;
    }
    throw std::invalid_argument("Not a PNG row filter");
}

}  // namespace tondoreel
