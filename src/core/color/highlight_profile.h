#pragma once

#include "core/color/color_profile.h"

namespace tondoreel {

// The mean of an upper brightness band of the pool, between two percentiles, leaving out
// blown-out white: the glow of a scene rather than its shadows.
class HighlightProfile : public ColorProfile {
public:
    // Percentages from 0 to 100; std::invalid_argument outside that range.
    explicit HighlightProfile(double low_percentile = 75, double high_percentile = 95);

    std::string_view name() const override { return "Highlight"; }
    std::string_view description() const override {
        return "Bright pixels emphasized, captures scene glow";
    }
    RgbColor extract(PixelView pixels) const override;

    const double low_percentile;
    const double high_percentile;
};

}  // namespace tondoreel
