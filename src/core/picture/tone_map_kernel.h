#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/picture/gamut_mapping.h"
#include "core/picture/highlight_mapping.h"
#include "core/picture/log_table.h"
#include "core/picture/stream_color.h"

namespace tondoreel {

// One HDR pixel to SDR BT.709, every step of the tone mapping set up once for a stream and read
// from tables, so that every pixel of a picture can be converted before any averaging:
//
// 1. coded R'G'B' to light with the stream's curve: PQ's EOTF, or HLG's inverse OETF and then
//    BT.2100's OOTF on the scene luminance for the nominal 1000 cd/m² display (system gamma
//    1.2), which puts HLG's 75 % at reference white;
// 2. the tone curve (tone_curve.h) from the stream's peak (stream_peak.h) to SDR white, applied
//    as map_highlights does (highlight_mapping.h), in the stream's own primaries;
// 3. the stream's primaries to BT.709's, a colour outside BT.709 brought in (gamut_mapping.h);
// 4. coded for SDR with BT.1886's power 2.4 and rounded to 8 bits.
class ToneMapKernel {
public:
    ToneMapKernel(const StreamColor& color, double peak);

    // Coded R'G'B' (0 to 1 within the signal's range) to 8-bit SDR, written blue, green, red.
    void to_bgr(float red, float green, float blue, std::uint8_t* bgr) const {
        LinearRgb light{_decode[code_index(red)], _decode[code_index(green)],
                        _decode[code_index(blue)]};
        if (_hlg) {
            const double gain = _ootf(static_cast<float>(
                _weights[0] * light[0] + _weights[1] * light[1] + _weights[2] * light[2]));
            for (double& c : light) {
                c *= gain;
            }
        }
        light = map_highlights(
            light, [this](double v) { return v * _gain(static_cast<float>(v)); },
            [this](double m) { return static_cast<double>(_share(static_cast<float>(m))); });
        if (_to_bt709) {
            light = bring_into_gamut(multiply(*_to_bt709, light));
        }
        for (int c = 0; c < 3; ++c) {
            bgr[2 - c] = _encode(static_cast<float>(light[c]));
        }
    }

private:
    static constexpr int CODE_STEPS = 16383;  // coded values are read to 1/16383

    static int code_index(float coded) {
        const float position = coded * static_cast<float>(CODE_STEPS) + 0.5F;
        if (!(position > 0.0F)) {
            return 0;
        }
        return std::min(static_cast<int>(position), CODE_STEPS);
    }

    bool _hlg;
    LinearRgb _weights;                   // the luminance of the stream's primaries
    std::optional<Matrix3> _to_bt709;     // absent for BT.709 itself
    std::vector<float> _decode;           // coded value to light relative to reference white
                                          // (PQ) or scene light (HLG)
    LogTable<float> _ootf;                // HLG: scene luminance to the OOTF's gain
    LogTable<float> _gain;                // the tone curve's gain, by light
    LogTable<float> _share;               // the lean towards per-component mapping
    LogTable<std::uint8_t> _encode;       // relative SDR light to its 8-bit value
};

}  // namespace tondoreel
