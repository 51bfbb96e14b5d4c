#pragma once

#include "core/color/color_profile.h"

namespace tondoreel {

// The pool blended in Lab, where averaging looks even to the eye, then pushed away from grey
// because blends of many colours come out dull.
class AverageProfile : public ColorProfile {
public:
    // A `saturation_boost` of 1.0 or less leaves the blend as it is.
    explicit AverageProfile(bool filter_dark = true, double saturation_boost = 1.25);

    std::string_view name() const override { return "Average"; }
    std::string_view description() const override {
        return "Smooth blend with saturation boost, dark pixels filtered";
    }
    RgbColor extract(PixelView pixels) const override;

    const bool filter_dark;
    const double saturation_boost;
};

}  // namespace tondoreel
