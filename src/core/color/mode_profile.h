#pragma once

#include "core/color/color_profile.h"

namespace tondoreel {

// The commonest colour after coarse binning: robust against noise, keeps a scene's main tone.
class ModeProfile : public ColorProfile {
public:
    // `quantization_bits` (1 to 8) is how many bits of each channel name its bin;
    // std::invalid_argument outside that range.
    explicit ModeProfile(bool filter_extremes = true, int quantization_bits = 5);

    std::string_view name() const override { return "Mode"; }
    std::string_view description() const override {
        return "Most common color, with extremes filtered";
    }
    RgbColor extract(PixelView pixels) const override;

    const bool filter_extremes;
    const int quantization_bits;
};

}  // namespace tondoreel
