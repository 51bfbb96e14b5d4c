/*
 * Evaluates the PQ, HLG and SDR curves in double precision, keeping no state between calls. Inputs
 * are limited before a power is taken, so that an out-of-range value lands on the end of its curve
 * instead of giving NaN.
 */
#include "core/picture/transfer_curves.h"

#include <algorithm>
#include <cmath>

namespace tondoreel {

namespace {

// ST 2084's constants, as the standard writes them (exact binary fractions).
constexpr double PQ_M1 = 2610.0 / 16384.0;
constexpr double PQ_M2 = 2523.0 / 4096.0 * 128.0;
constexpr double PQ_C1 = 3424.0 / 4096.0;
constexpr double PQ_C2 = 2413.0 / 4096.0 * 32.0;
constexpr double PQ_C3 = 2392.0 / 4096.0 * 32.0;
constexpr double PQ_PEAK = 10000.0;

// STD-B67's constants.
constexpr double HLG_A = 0.17883277;
constexpr double HLG_B = 0.28466892;  // 1 − 4a
constexpr double HLG_C = 0.55991073;  // 0.5 − a ln(4a)

constexpr double SDR_GAMMA = 2.4;

}  // namespace

double pq_to_light(double coded) {
    const double e = std::pow(std::clamp(coded, 0.0, 1.0), 1.0 / PQ_M2);
    // The max turns codes too small to exceed PQ_C1 into black. At code 1 both numerator and
    // divisor are 0.1640625, so the ratio is 1 and the light 10000.
    const double ratio = std::max(e - PQ_C1, 0.0) / (PQ_C2 - PQ_C3 * e);
    return PQ_PEAK * std::pow(ratio, 1.0 / PQ_M1);
}

double light_to_pq(double light) {
    const double y = std::pow(std::clamp(light / PQ_PEAK, 0.0, 1.0), PQ_M1);
    return std::pow((PQ_C1 + PQ_C2 * y) / (1.0 + PQ_C3 * y), PQ_M2);
}

double hlg_to_scene_light(double coded) {
    const double e = std::clamp(coded, 0.0, 1.0);
    // The square and the exponential meet at 0.5, where both give 1/12.
    if (e <= 0.5) {
        return e * e / 3.0;
    }
    return (std::exp((e - HLG_C) / HLG_A) + HLG_B) / 12.0;
}

double hlg_system_gamma(double peak) {
    return 1.2 + 0.42 * std::log10(peak / 1000.0);
}

double hlg_ootf_gain(double scene_luminance, double peak) {
    // On a 1000 cd/m² display a scene luminance of 0.265 gives a gain of about 767, so a grey
    // lands near 203 cd/m².
    return peak * std::pow(std::max(scene_luminance, 0.0), hlg_system_gamma(peak) - 1.0);
}

double sdr_to_light(double coded) {
    return std::pow(std::clamp(coded, 0.0, 1.0), SDR_GAMMA);
}

double light_to_sdr(double light) {
    return std::pow(std::clamp(light, 0.0, 1.0), 1.0 / SDR_GAMMA);
}

}  // namespace tondoreel
