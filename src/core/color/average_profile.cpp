/*
 * Reduces a pool of pixels to one 8-bit colour: dark pixels may be dropped first, the rest are
 * averaged in Lab, and the mean is converted back to RGB. The blend is truncated to bytes before
 * the saturation boost, which takes and returns 8-bit colours.
 */
#include "core/color/average_profile.h"

#include "core/color/color_space.h"
#include "core/color/pixel_filters.h"

namespace tondoreel {

namespace {

Lab mean_lab(PixelView pixels) {
    Lab sum;
    for (const Lab& lab : rgb_to_lab(pixels)) {
        sum.l += lab.l;
        sum.a += lab.a;
        sum.b += lab.b;
    }
    // Needs at least one pixel: 0 / 0 would make every channel NaN.
    const auto n = static_cast<double>(pixels.size());
    return {sum.l / n, sum.a / n, sum.b / n};
}

}  // namespace

AverageProfile::AverageProfile(bool filter_dark, double saturation_boost)
    : filter_dark(filter_dark), saturation_boost(saturation_boost) {}

RgbColor AverageProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    PixelArray filtered;
    pixels = dark_filtered_if(filter_dark, pixels, 20, filtered);
    const RgbColor blend = truncated(lab_to_rgb(mean_lab(pixels)));
    if (saturation_boost > 1.0) {
        return boost_saturation(blend, saturation_boost);
    }
    return blend;
}

}  // namespace tondoreel
