// Every colour profile must turn any pool of pixels, empty or not, into a colour without
// crashing or reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/color/color_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tondoreel::PixelArray pixels(size / 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    }
    for (const auto& entry : tondoreel::PROFILES) {
        const auto profile = tondoreel::get_profile(entry.type);
        const tondoreel::RgbColor color = profile->extract(pixels);
        if (pixels.empty() && !(color == tondoreel::RgbColor{0, 0, 0})) {
            throw std::logic_error("an empty pool must give black");
        }
    }
    return 0;
}
