#include "core/color/highlight_profile.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "core/color/average_profile.h"
#include "core/color/color_space.h"

namespace tondoreel {

namespace {

// Brightness is the channel sum over three; the sum of three 8-bit channels is at most 765.
constexpr int MAX_CHANNEL_SUM = 765;
// Pixels this bright (brightness 245, channel sum 735) are glare, never highlight.
constexpr double GLARE_BRIGHTNESS = 245.0;

int channel_sum(const Pixel& p) {
    return int(p[0]) + int(p[1]) + int(p[2]);
}
double brightness_of_sum(int sum) {
    return static_cast<double>(sum) / 3.0;
}

// Brightness values in ascending order, held as a count per channel sum: the order statistics
// come from one counting pass instead of a sort.
class BrightnessOrder {
public:
    explicit BrightnessOrder(PixelView pixels) : _count(pixels.size()) {
        for (const Pixel& p : pixels) {
            ++_histogram[channel_sum(p)];
        }
    }

    // Percentile `percent` with linear interpolation between the neighbouring positions.
    double percentile(double percent) const {
        const double position = (percent / 100.0) * static_cast<double>(_count - 1);
        const double below = std::floor(position);
        const double t = position - below;
        const auto lower = static_cast<std::size_t>(below);
        const double a = at(lower);
        const double b = at(std::min(lower + 1, _count - 1));
        // Interpolating from the nearer neighbour keeps the result exact at both ends.
        const double diff = b - a;
        return t >= 0.5 ? b - diff * (1.0 - t) : a + diff * t;
    }

private:
    double at(std::size_t position) const {
        std::size_t seen = 0;
        for (int sum = 0; sum <= MAX_CHANNEL_SUM; ++sum) {
            seen += _histogram[sum];
            if (seen > position) {
                return brightness_of_sum(sum);
            }
        }
        return brightness_of_sum(MAX_CHANNEL_SUM);
    }

    std::size_t _count;
    std::array<std::size_t, MAX_CHANNEL_SUM + 1> _histogram{};
};

bool is_percentage(double p) {
    return p >= 0.0 && p <= 100.0;
}

}  // namespace

HighlightProfile::HighlightProfile(double low_percentile, double high_percentile)
    : low_percentile(low_percentile), high_percentile(high_percentile) {
    if (!is_percentage(low_percentile) || !is_percentage(high_percentile)) {
        throw std::invalid_argument("Highlight percentiles must be between 0 and 100");
    }
}

RgbColor HighlightProfile::extract(PixelView pixels) const {
    if (pixels.empty()) {
        return {};
    }
    const BrightnessOrder order(pixels);
    const double low = order.percentile(low_percentile);
    const double high = order.percentile(high_percentile);
    // The band test depends on the channel sum alone, so it is decided once per sum.
    std::array<bool, MAX_CHANNEL_SUM + 1> in_band{};
    for (int sum = 0; sum <= MAX_CHANNEL_SUM; ++sum) {
        const double brightness = brightness_of_sum(sum);
        in_band[sum] = low <= brightness && brightness <= high && brightness < GLARE_BRIGHTNESS;
    }
    double sum[3] = {0, 0, 0};
    std::size_t selected = 0;
    for (const Pixel& p : pixels) {
        if (in_band[channel_sum(p)]) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
            ++selected;
        }
    }
    if (selected == 0) {
        return AverageProfile().extract(pixels);
    }
    const auto n = static_cast<double>(selected);
    return truncated({sum[0] / n, sum[1] / n, sum[2] / n});
}

}  // namespace tondoreel
