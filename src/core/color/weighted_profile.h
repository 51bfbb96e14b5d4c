#pragma once

#include "core/color/color_profile.h"

namespace tondoreel {

// The pool's mean with each pixel weighted by its saturation (plus a little, so that an all-grey
// pool still has a colour): colourful pixels dominate without discarding the rest.
class WeightedProfile : public ColorProfile {
public:
    explicit WeightedProfile(bool filter_dark = true);

    std::string_view name() const override { return "Weighted"; }
    std::string_view description() const override {
        return "Saturation-weighted average for colorful results";
    }
    RgbColor extract(PixelView pixels) const override;

    const bool filter_dark;
};

}  // namespace tondoreel
