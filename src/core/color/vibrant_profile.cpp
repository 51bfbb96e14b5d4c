/*
 * Averages the highest-scoring tenth of the pixels that pass the saturation and value bounds.
 * Candidates carry an index back into the pool, so the choice is made in HSV while the mean comes
 * from the original RGB channels. An empty pool gives black, and a pool where nothing passes is
 * handed to AverageProfile.
 */
#include "core/color/vibrant_profile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/color/average_profile.h"
#include "core/color/color_space.h"

namespace tondoreel {

namespace {

struct Candidate {
    float score;  // saturation x value, 32-bit
    std::uint32_t index;
};

std::vector<Candidate> candidates(PixelView pixels, float min_s, float min_v, float max_v) {
    const HsvArray hsv = rgb_to_hsv(pixels);
    std::vector<Candidate> selected;
    selected.reserve(hsv.size());
    for (std::size_t i = 0; i < hsv.size(); ++i) {
        const Hsv& c = hsv[i];
        if (c.s >= min_s && c.v >= min_v && c.v <= max_v) {
            selected.push_back({c.s * c.v, static_cast<std::uint32_t>(i)});
        }
    }
    return selected;
}

}  // namespace

VibrantProfile::VibrantProfile(double min_saturation, double min_value, double max_value)
    : min_saturation(min_saturation), min_value(min_value), max_value(max_value) {}

RgbColor VibrantProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    // The bounds are compared as 32-bit floats, like the saturation and value themselves.
    std::vector<Candidate> selected =
        candidates(pixels, static_cast<float>(min_saturation), static_cast<float>(min_value),
                   static_cast<float>(max_value));
    if (selected.empty()) {
        // Nothing colourful: an honest blend of the whole pool, without a boost that would
        // invent a colour.
        return AverageProfile(true, 1.0).extract(pixels);
    }
    // The division rounds down: 57 candidates give 5, while fewer than 10 give 0, which is raised
    // to 1 so that the mean below never divides by zero.
    const std::size_t k = std::max<std::size_t>(1, selected.size() / 10);
    // Only the split matters: the first k entries end up holding the top scores in no particular
    // order. Which of several equal scores at the boundary gets in is unspecified.
    std::nth_element(selected.begin(), selected.begin() + std::ptrdiff_t(k - 1), selected.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    double sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < k; ++i) {
        const Pixel& p = pixels[selected[i].index];
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
    }
    const auto n = static_cast<double>(k);
    return truncated({sum[0] / n, sum[1] / n, sum[2] / n});
}

}  // namespace tondoreel
