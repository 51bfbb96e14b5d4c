#include <algorithm>
#include <cmath>
#include <optional>

#include "core/picture/bgr_pixels.h"
#include "core/picture/curve_table.h"
#include "core/picture/frame_converter.h"
#include "core/picture/gamut_mapping.h"
#include "core/picture/shrunk_picture.h"
#include "core/picture/tone_curve.h"
#include "core/picture/transfer_curves.h"
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {

namespace {

constexpr int PRIMARIES_UNSPECIFIED = 2;
constexpr int PRIMARIES_BT2020 = 9;

// HDR pictures to SDR BT.709: coded R'G'B' to display light with the stream's curve (PQ, or
// HLG through its display's OOTF at the nominal 1000 cd/m², which puts its 75 % signal at
// reference white), the tone curve on each pixel's brightest component (so that the ratios of
// the components, and with them the hue, stay), the stream's primaries to BT.709's, and the
// result coded as SDR. Light is carried relative to reference white, SDR white's place.
// HLG's OOTF, the power 1.2, is applied to each component, as zimg (ffmpeg's zscale) renders
// HLG: an SDR master taken into HLG that way comes back with its own colours. BT.2100's
// reference display applies it to the luminance instead; the two agree on every grey and part
// only on saturated colours, which the luminance form leaves darker.
class ToneMapConverter final : public FrameConverter {
public:
    ToneMapConverter(const StreamColor& color, int side)
        : _color(color),
          _side(std::max(side, 1)),
          _hlg(color.transfer == StreamColor::TRANSFER_HLG),
          _to_bt709(primaries_to_bt709(color.primaries == PRIMARIES_UNSPECIFIED ? PRIMARIES_BT2020
                                                                                : color.primaries)),
          _peak(stream_peak(color)),
          _decode([this](double coded) {
              return _hlg ? hlg_to_scene_light(coded) : pq_to_light(coded) / REFERENCE_WHITE;
          }),
          _ootf([](double scene_light) {
              const double gamma = hlg_system_gamma(DEFAULT_HDR_PEAK);
              return DEFAULT_HDR_PEAK / REFERENCE_WHITE * std::pow(scene_light, gamma);
          }),
          _gain([this](double share_of_peak) { return curve_gain(share_of_peak); }),
          _encode(light_to_sdr) {}

    void convert(const AVFrame& picture, cv::Mat& bgr) override {
        const ShrunkPicture shrunk = shrink_picture(picture, _side);
        const YcbcrCoding coding = coding_of(_color, shrunk.full_range_format);
        write_bgr(
            shrunk, coding, [&](const CodedRgb& coded) { return to_sdr(coded); }, bgr);
    }

private:
    // The factor the tone curve applies to light at `share_of_peak` × the stream's peak.
    double curve_gain(double share_of_peak) const {
        if (share_of_peak <= 0) {
            return 1.0;
        }
        const ToneCurve curve(_peak);
        const double light = share_of_peak * _peak;
        return curve.map(light) / (light / REFERENCE_WHITE);
    }

    LinearRgb to_sdr(const CodedRgb& coded) const {
        LinearRgb light{_decode(coded[0]), _decode(coded[1]), _decode(coded[2])};
        if (_hlg) {
            for (double& c : light) {
                c = _ootf(c);
            }
        }
        const double brightest = std::max({light[0], light[1], light[2]});
        const double share = brightest * REFERENCE_WHITE / _peak;
        // Beyond the stream's own peak the curve holds at its top.
        const double gain = share <= 1.0 ? _gain(share) : _gain(1.0) / share;
        for (double& c : light) {
            c *= gain;
        }
        if (_to_bt709) {
            light = multiply(*_to_bt709, light);
        }
        light = bring_into_gamut(light);
        return {_encode(light[0]), _encode(light[1]), _encode(light[2])};
    }

    StreamColor _color;
    int _side;
    bool _hlg;
    std::optional<Matrix3> _to_bt709;
    double _peak;
    CurveTable _decode;  // coded value to light: PQ relative to reference white, HLG scene light
    CurveTable _ootf;    // HLG scene light to display light, relative to reference white
    CurveTable _gain;    // the tone curve's gain by share of the stream's peak
    CurveTable _encode;  // relative SDR light to SDR coded value
};

}  // namespace

std::unique_ptr<FrameConverter> make_tone_map_converter(const StreamColor& color,
                                                        int thumbnail_side) {
    return std::make_unique<ToneMapConverter>(color, thumbnail_side);
}

}  // namespace tondoreel
