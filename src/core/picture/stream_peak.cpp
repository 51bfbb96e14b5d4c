/*
 * Chooses the peak that the tone curve is built for. Each tag passes its own plausibility test
 * first, and those left are combined, so one bad tag does not spoil the other.
 */
#include "core/picture/stream_peak.h"

#include <algorithm>
#include <optional>

#include "core/picture/tone_curve.h"

namespace tondoreel {

namespace {

constexpr double DIMMEST_PEAK = 100.0;      // SDR's own peak
constexpr double BRIGHTEST_PEAK = 10000.0;  // PQ's top

// Both ends are included, and a NaN fails the comparisons and so counts as absent.
bool within_pq(double light) {
    return light >= DIMMEST_PEAK && light <= BRIGHTEST_PEAK;
}

std::optional<double> true_mastering_peak(const StreamColor& color) {
    if (!color.mastering_peak || !within_pq(*color.mastering_peak)) {
        return std::nullopt;
    }
    // Written as a negated "less than" so that a NaN black level also discards the peak.
    if (color.mastering_black && !(*color.mastering_black < *color.mastering_peak)) {
        return std::nullopt;
    }
    return color.mastering_peak;
}

std::optional<double> true_content_light(const StreamColor& color) {
    if (!color.max_content_light || !within_pq(*color.max_content_light)) {
        return std::nullopt;
    }
    return color.max_content_light;
}

}  // namespace

double stream_peak(const StreamColor& color) {
    if (color.transfer != StreamColor::TRANSFER_PQ) {
        return DEFAULT_HDR_PEAK;
    }
    const std::optional<double> mastering = true_mastering_peak(color);
    const std::optional<double> content = true_content_light(color);
    if (mastering && content) {
        // With a mastering peak of 4000 and a content peak of 1200, the result is 1200.
        return std::min(*mastering, *content);
    }
    return mastering.value_or(content.value_or(DEFAULT_HDR_PEAK));
}

}  // namespace tondoreel
