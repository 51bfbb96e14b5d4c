#pragma once

namespace tondoreel {

// The light of BT.2408's HDR reference white (diffuse white, a white sheet of paper), in
// cd/m²: an SDR master brought into HDR puts its white here, and here SDR white is: the tone
// curve's target.
inline constexpr double REFERENCE_WHITE = 203.0;
// The peak an HDR stream is taken to reach when its tags give none (or none that can be true):
// the usual mastering display, and the peak that HLG's nominal display is defined for.
inline constexpr double DEFAULT_HDR_PEAK = 1000.0;

// BT.2390's EETF (section 5.4), used as written there: display light from black to the
// stream's peak is mapped, in PQ space normalised to that peak, onto black to SDR white
// (reference white) as the target. Below the knee KS = 1.5 maxLum − 0.5 (maxLum: the target's
// normalised PQ value) light is untouched; above it a Hermite spline compresses the highlights
// so that the peak lands on SDR white with a slope of zero, and every brighter light stays
// brighter. For a peak of 1000 cd/m² the knee is at 88 cd/m² and reference white comes out at
// 159 cd/m² (SDR 230 of 255); for 10,000 cd/m² the knee is at 23 cd/m² (reference white at
// 198). Players map HDR to SDR so (BT.2390 to SDR white, as mpv does); an SDR master brought into
// HDR at reference white thus comes back with its highlights a little lower, its mid-tones as
// they were. The black-level term of the EETF is left out: source and target black are zero.
class ToneCurve {
public:
    // `source_peak`: the brightest light the stream holds, cd/m²; a peak at or below SDR white
    // needs no compression, and the curve is then the identity up to SDR white.
    explicit ToneCurve(double source_peak);

    // Display light in, cd/m²; relative SDR light out, 0 to 1, 1 at SDR white.
    double map(double light) const;

    double source_peak() const { return _source_peak; }
    // Where the compression starts, cd/m².
    double knee_light() const;

private:
    double _source_peak;
    double _source_pq;  // the source peak, PQ-coded
    double _max_lum;    // the target (SDR white) in the EETF's normalised PQ scale
    double _knee;       // KS in the same scale
};

}  // namespace tondoreel
