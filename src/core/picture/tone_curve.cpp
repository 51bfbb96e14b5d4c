/*
 * Compresses HDR light towards SDR white in PQ space. The constructor works out the curve's
 * constants once; map then applies them to one light at a time.
 */
#include "core/picture/tone_curve.h"

#include <algorithm>

#include "core/picture/transfer_curves.h"

namespace tondoreel {

// Members are initialised in the order they are declared, and each one here needs those before it.
ToneCurve::ToneCurve(double source_peak)
    : _source_peak(std::max(source_peak, REFERENCE_WHITE)),
      _source_pq(light_to_pq(_source_peak)),
      _max_lum(light_to_pq(REFERENCE_WHITE) / _source_pq),
      _knee(1.5 * _max_lum - 0.5) {}

double ToneCurve::map(double light) const {
    // No light beyond the stream's own peak.
    const double e1 = std::min(light_to_pq(std::max(light, 0.0)) / _source_pq, 1.0);
    double e2 = e1;
    // At a peak of 203 the knee is 1, and the second test avoids dividing by zero.
    if (e1 > _knee && _knee < 1.0) {
        const double t = (e1 - _knee) / (1.0 - _knee);
        const double t2 = t * t;
        const double t3 = t2 * t;
        e2 = (2 * t3 - 3 * t2 + 1) * _knee + (t3 - 2 * t2 + t) * (1.0 - _knee) +
             (-2 * t3 + 3 * t2) * _max_lum;
    }
    return std::min(pq_to_light(e2 * _source_pq) / REFERENCE_WHITE, 1.0);
}

double ToneCurve::knee_light() const {
    return std::min(pq_to_light(_knee * _source_pq), _source_peak);
}

}  // namespace tondoreel
