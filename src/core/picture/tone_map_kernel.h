#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/log_table.h"
#include "core/picture/stream_color.h"

namespace tondoreel {

// HDR pixels to SDR BT.709, every step of the tone mapping set up once for a stream and read
// from tables, so that the pixels of a picture can be converted before any averaging:
//
// 1. coded R'G'B' to light with the stream's curve: PQ's EOTF, or HLG's inverse OETF and then
//    BT.2100's OOTF on the scene luminance for the nominal 1000 cd/m² display (system gamma
//    1.2), which puts HLG's 75 % at reference white;
// 2. the tone curve (tone_curve.h) from the stream's peak to SDR white, applied as
//    map_highlights does (highlight_mapping.h), in the stream's own primaries;
// 3. the stream's primaries to BT.709's, a colour outside BT.709 brought in as bring_into_gamut
//    does (gamut_mapping.h);
// 4. coded for SDR with BT.1886's power 2.4 and rounded to 8 bits.
//
// A row of pixels goes through each step in turn, so that the arithmetic of a step runs over
// many pixels at once (the compiler's vector instructions) and only the table reads go pixel by
// pixel. For PQ the tables of steps 1 and 2 are read by the coded value itself (the brightest
// component's light is that of the largest coded value); HLG's OOTF mixes the components first,
// and its curve is read by light.
class ToneMapKernel {
public:
    ToneMapKernel(const StreamColor& color, double peak);

    // `count` pixels of coded R'G'B' (0 to 1 within the signal's range, in three rows, which
    // the kernel may overwrite) to 8-bit SDR, written blue, green, red. One thread at a time:
    // the kernel keeps its scratch rows.
    void convert_row(float* red, float* green, float* blue, int count, std::uint8_t* bgr) const;

private:
    // Per coded value: its light (relative to reference white for PQ, scene light for HLG) and,
    // for PQ, that light through the tone curve; the tone curve's gain and the lean towards
    // per-component mapping when it is the brightest component, for PQ.
    struct CodedLight {
        float light;
        float mapped;
    };
    struct Curve {
        float gain;
        float lean;
    };

    void pq_light(float* red, float* green, float* blue, int count) const;
    void hlg_light(float* red, float* green, float* blue, int count) const;
    void to_bt709(float* red, float* green, float* blue, int count) const;

    bool _hlg;
    bool _convert;      // the primaries are not BT.709's
    float _weights[3];  // the luminance of the stream's primaries
    float _bt709_weights[3];
    float _to_bt709[9];               // 3 × 3, row by row
    std::vector<CodedLight> _coded;   // by coded value
    std::vector<Curve> _coded_curve;  // PQ: by the brightest component's coded value
    LogTable<float> _ootf;            // HLG: scene luminance to the OOTF's gain
    LogTable<Curve> _curve;           // HLG: the tone curve's gain and lean, by light
    LogTable<std::uint8_t> _encode;   // relative SDR light to its 8-bit value
    mutable std::vector<int> _codes;  // a row's coded values as table indices, three rows
};

}  // namespace tondoreel
