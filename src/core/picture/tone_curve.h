#pragma once

#include "core/picture/stream_color.h"

namespace tondoreel {

// The light of BT.2408's HDR reference white (diffuse white, a white sheet of paper), in
// cd/m²: an SDR master brought into HDR puts its white here, so here SDR white comes back.
inline constexpr double REFERENCE_WHITE = 203.0;
// The peak an HDR stream is taken to reach when its tags give none: the usual mastering
// display, and the peak that HLG's nominal display is defined for.
inline constexpr double DEFAULT_HDR_PEAK = 1000.0;

// Brings HDR display light into the SDR range: everything up to reference white stays as it
// is (so it lands on the same SDR values an SDR master of the picture has), and the highlights
// from there to the stream's peak roll off smoothly with BT.2390's EETF, a Hermite spline in PQ
// space, whose knee is set at reference white.
class ToneCurve {
public:
    // `source_peak`: the brightest light the stream holds, cd/m².
    explicit ToneCurve(double source_peak);

    // Display light in, cd/m²; relative SDR light out, 1 at SDR white. Values above 1 are
    // highlights that the gamut mapping brings in (gamut_mapping.h).
    double map(double light) const;

    double source_peak() const { return _source_peak; }

private:
    double _source_peak;
    double _source_pq;  // the source peak, PQ-coded
    double _knee;       // the knee, reference white in the EETF's normalised PQ scale
    double _target;     // the EETF's target peak in the same scale
};

// The peak of a stream: the smaller of its mastering display's peak and its brightest pixel
// (MaxCLL) when tagged, else DEFAULT_HDR_PEAK; for HLG always DEFAULT_HDR_PEAK, whose display
// the curve's reference white is defined on.
double stream_peak(const StreamColor& color);

}  // namespace tondoreel
