#include "core/color/weighted_profile.h"

#include "core/color/color_space.h"
#include "core/color/pixel_filters.h"

namespace tondoreel {

namespace {

// Added to every saturation so that grey pixels still count a little; 32-bit like the rest of
// the weighting.
constexpr float GREY_WEIGHT = 0.01f;

}  // namespace

WeightedProfile::WeightedProfile(bool filter_dark) : filter_dark(filter_dark) {}

RgbColor WeightedProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    PixelArray filtered;
    pixels = dark_filtered_if(filter_dark, pixels, 15, filtered);
    const HsvArray hsv = rgb_to_hsv(pixels);
    float total_weight = 0.0f;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const float weight = hsv[i].s + GREY_WEIGHT;
        total_weight += weight;
        for (int c = 0; c < 3; ++c) {
            sum[c] += static_cast<float>(pixels[i][c]) * weight;
        }
    }
    return truncated({sum[0] / total_weight, sum[1] / total_weight, sum[2] / total_weight});
}

}  // namespace tondoreel
