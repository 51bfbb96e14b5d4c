#pragma once

#include "core/color/color_profile.h"

namespace tondoreel {

// Each channel's median taken separately: a few stray pixels cannot pull the colour.
class MedianProfile : public ColorProfile {
public:
    explicit MedianProfile(bool filter_dark = true);

    std::string_view name() const override { return "Median"; }
    std::string_view description() const override { return "Median color, resistant to outliers"; }
    RgbColor extract(PixelView pixels) const override;

    const bool filter_dark;
};

}  // namespace tondoreel
