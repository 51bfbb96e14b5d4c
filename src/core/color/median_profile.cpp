#include "core/color/median_profile.h"

#include <array>
#include <cstddef>

#include "core/color/pixel_filters.h"

namespace tondoreel {

namespace {

using Histogram = std::array<std::size_t, 256>;

// The value at `position` of the channel's values in ascending order.
int value_at(const Histogram& histogram, std::size_t position) {
    std::size_t seen = 0;
    for (int value = 0; value < 256; ++value) {
        seen += histogram[value];
        if (seen > position) {
            return value;
        }
    }
    return 255;
}

// The exact median, truncated: with an even count the mean of the two middle values, whose
// fractional .5 is dropped, which is the integer half of their sum.
std::uint8_t truncated_median(const Histogram& histogram, std::size_t count) {
    const std::size_t middle = count / 2;
    if (count % 2 == 1) {
        return std::uint8_t(value_at(histogram, middle));
    }
    return std::uint8_t((value_at(histogram, middle - 1) + value_at(histogram, middle)) / 2);
}

}  // namespace

MedianProfile::MedianProfile(bool filter_dark) : filter_dark(filter_dark) {}

RgbColor MedianProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    PixelArray filtered;
    pixels = dark_filtered_if(filter_dark, pixels, 15, filtered);
    // 8-bit channels make a counting pass an exact, allocation-free median.
    std::array<Histogram, 3> histograms{};
    for (const Pixel& p : pixels) {
        ++histograms[0][p[0]];
        ++histograms[1][p[1]];
        ++histograms[2][p[2]];
    }
    return {truncated_median(histograms[0], pixels.size()),
            truncated_median(histograms[1], pixels.size()),
            truncated_median(histograms[2], pixels.size())};
}

}  // namespace tondoreel
