#pragma once

#include "core/color/color_profile.h"

namespace tondoreel {

// The mean of the most saturated, mid-bright tenth of the pool: bold colours even in scenes
// that are mostly grey.
class VibrantProfile : public ColorProfile {
public:
    // Bounds are inclusive: saturation at least `min_saturation`, value within
    // [`min_value`, `max_value`].
    explicit VibrantProfile(double min_saturation = 0.25, double min_value = 0.15,
                            double max_value = 0.95);

    std::string_view name() const override { return "Vibrant"; }
    std::string_view description() const override {
        return "Most saturated color for bold results";
    }
    RgbColor extract(PixelView pixels) const override;

    const double min_saturation;
    const double min_value;
    const double max_value;
};

}  // namespace tondoreel
