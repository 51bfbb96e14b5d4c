#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tondoreel {

// A curve on [0, 1] sampled once and read by linear interpolation, so that the per-pixel work
// costs no power or exponential. The samples are spaced evenly in the square root of the input,
// which puts most of them near zero, where the SDR and HLG curves bend hardest.
class CurveTable {
public:
    static constexpr int SEGMENTS = 4096;

    template <typename Curve>
    explicit CurveTable(Curve curve) : _samples(SEGMENTS + 1) {
        for (int i = 0; i <= SEGMENTS; ++i) {
            const double u = static_cast<double>(i) / SEGMENTS;
            _samples[i] = curve(u * u);
        }
    }

    double operator()(double x) const {
        const double position = std::sqrt(std::clamp(x, 0.0, 1.0)) * SEGMENTS;
        const int i = std::min(static_cast<int>(position), SEGMENTS - 1);
        const double t = position - i;
        return _samples[i] + (_samples[i + 1] - _samples[i]) * t;
    }

private:
    std::vector<double> _samples;
};

}  // namespace tondoreel
