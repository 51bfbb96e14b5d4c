#include "core/picture/tone_curve.h"

#include <algorithm>

#include "core/picture/transfer_curves.h"

namespace tondoreel {

// BT.2390 section 5.4: with E1 the source's PQ value normalised to its peak, the EETF leaves
// E1 below the knee KS alone and maps [KS, 1] onto [KS, maxLum] with a Hermite spline, where
// KS = 1.5 maxLum − 0.5. We place the knee at reference white and derive maxLum from it, so
// that no light an SDR picture can hold is touched.
ToneCurve::ToneCurve(double source_peak)
    : _source_peak(std::max(source_peak, REFERENCE_WHITE)),
      _source_pq(light_to_pq(_source_peak)),
      _knee(light_to_pq(REFERENCE_WHITE) / _source_pq),
      _target((_knee + 0.5) / 1.5) {}

double ToneCurve::map(double light) const {
    // No light beyond the stream's own peak.
    const double e1 = std::min(light_to_pq(std::max(light, 0.0)) / _source_pq, 1.0);
    double e2 = e1;
    if (e1 > _knee && _knee < 1.0) {
        const double t = (e1 - _knee) / (1.0 - _knee);
        const double t2 = t * t;
        const double t3 = t2 * t;
        e2 = (2 * t3 - 3 * t2 + 1) * _knee + (t3 - 2 * t2 + t) * (1.0 - _knee) +
             (-2 * t3 + 3 * t2) * _target;
    }
    return pq_to_light(e2 * _source_pq) / REFERENCE_WHITE;
}

double stream_peak(const StreamColor& color) {
    if (color.transfer != StreamColor::TRANSFER_PQ) {
        return DEFAULT_HDR_PEAK;
    }
    double peak = color.mastering_peak.value_or(DEFAULT_HDR_PEAK);
    if (color.max_content_light && *color.max_content_light > 0) {
        peak = color.mastering_peak ? std::min(peak, *color.max_content_light)
                                    : *color.max_content_light;
    }
    return peak > 0 ? peak : DEFAULT_HDR_PEAK;
}

}  // namespace tondoreel
