/*
 * Turns rows of coded HDR R'G'B' into 8-bit SDR bytes by table lookup. The constructor works out
 * the curves in double precision and stores the tables; convert_row then runs a row through
 * pq_light or hlg_light, through to_bt709 when the primaries differ, and through the SDR table.
 * The stages hand light on by overwriting the caller's three float rows, in units where 1 is
 * reference white and, after the tone curve, SDR white. They share the scratch vector _codes,
 * which a stage resizes before it takes pointers into it, because a resize may move the storage.
 */
#include "core/picture/tone_map_kernel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/picture/gamut_mapping.h"
#include "core/picture/highlight_mapping.h"
#include "core/picture/row_loops.h"
#include "core/picture/tone_curve.h"
#include "core/picture/transfer_curves.h"

namespace tondoreel {

namespace {

constexpr int PRIMARIES_UNSPECIFIED = 2;
constexpr int PRIMARIES_BT709 = 1;
constexpr int PRIMARIES_BT2020 = 9;
constexpr int CODE_STEPS = 16383;  // coded values are read to 1/16383

// Untagged streams are read as BT.2020. The weights, the matrix and _convert go through this same
// choice, so they cannot disagree about the primaries.
int primaries_of(const StreamColor& color) {
    return color.primaries == PRIMARIES_UNSPECIFIED ? PRIMARIES_BT2020 : color.primaries;
}

void copy_floats(const LinearRgb& v, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(v[i]);
    }
}

// A row of coded values as indices into the tables by coded value.
TONDOREEL_ROW_LOOP void code_indices(const float* __restrict coded, int count,
                                     int* __restrict indices) {
    for (int x = 0; x < count; ++x) {
        // The clamp keeps the index inside the tables, and adding 0.5 makes the truncating cast
        // round to nearest: 0.5 gives 8191.5 + 0.5, index 8192, while 1.0 gives 16383.5, which
        // truncates to the last index, 16383.
        const float position =
            std::clamp(coded[x], 0.0F, 1.0F) * static_cast<float>(CODE_STEPS) + 0.5F;
        indices[x] = static_cast<int>(position);
    }
}

}  // namespace

// A transfer other than HLG is treated as PQ. `peak` is in cd/m², the unit that ToneCurve::map is
// given its light in.
ToneMapKernel::ToneMapKernel(const StreamColor& color, double peak)
    : _hlg(color.transfer == StreamColor::TRANSFER_HLG),
      _convert(primaries_to_bt709(primaries_of(color)).has_value()),
      _coded(static_cast<std::size_t>(CODE_STEPS) + 1),
      _coded_curve(static_cast<std::size_t>(CODE_STEPS) + 1),
      _ootf([](double luminance) {
          // Dividing by reference white puts HLG light in the same unit as the PQ table's, so that
          // _curve and the later steps need not know which transfer the stream has.
          return hlg_ootf_gain(luminance, DEFAULT_HDR_PEAK) / REFERENCE_WHITE;
      }),
      _curve([curve = ToneCurve(peak)](double light) {
          // The table is indexed by relative light, but the curve takes cd/m², hence the
          // multiplication. Dividing the result by the relative light leaves a factor that
          // hlg_light can apply directly to its components.
          return Curve{static_cast<float>(curve.map(light * REFERENCE_WHITE) / light),
                       static_cast<float>(whitening_share(light))};
      }),
      _encode([](double light) { return std::round(light_to_sdr(light) * 255.0); }) {
    copy_floats(luminance_weights(primaries_of(color)), _weights);
    copy_floats(luminance_weights(PRIMARIES_BT709), _bt709_weights);
    const std::optional<Matrix3> m = primaries_to_bt709(primaries_of(color));
    for (int i = 0; i < 9; ++i) {
        // Without a conversion this is the identity matrix: i % 4 == 0 picks entries 0, 4 and 8,
        // the diagonal. _convert is then false and convert_row skips to_bt709.
        _to_bt709[i] = m ? static_cast<float>((*m)[i]) : (i % 4 == 0 ? 1.0F : 0.0F);
    }
    const ToneCurve curve(peak);
    // The end is inclusive: the tables have CODE_STEPS + 1 entries, so that both 0 and 1 have one
    // of their own.
    for (int i = 0; i <= CODE_STEPS; ++i) {
        const double coded = static_cast<double>(i) / CODE_STEPS;
        CodedLight& entry = _coded[static_cast<std::size_t>(i)];
        // For HLG the tone curve cannot be tabulated by code, because the light of a component
        // also depends on the other two through the OOTF. _coded_curve keeps its zeros and is not
        // read.
        if (_hlg) {
            entry.light = static_cast<float>(hlg_to_scene_light(coded));
            entry.mapped = 0.0F;
            continue;
        }
        const double light = pq_to_light(coded);
        const double relative = light / REFERENCE_WHITE;
        const double mapped = curve.map(light);
        entry.light = static_cast<float>(relative);
        entry.mapped = static_cast<float>(mapped);
        // Code 0 has no light to divide by. Its gain of 1 is harmless: when the brightest
        // component is code 0, the other two are as well, and their light is 0.
        _coded_curve[static_cast<std::size_t>(i)] = {
            relative > 0 ? static_cast<float>(mapped / relative) : 1.0F,
            static_cast<float>(whitening_share(relative))};
    }
}

TONDOREEL_ROW_LOOP void ToneMapKernel::convert_row(float* red, float* green, float* blue, int count,
                                                   std::uint8_t* bgr) const {
    if (_hlg) {
        hlg_light(red, green, blue, count);
    } else {
        pq_light(red, green, blue, count);
    }
    if (_convert) {
        to_bt709(red, green, blue, count);
    }
    // The light step has finished with the scratch rows, so they are reused here for the indices
    // into _encode.
    _codes.resize(static_cast<std::size_t>(count) * 3);
    int* r = _codes.data();
    int* g = r + count;
    int* b = g + count;
    _encode.indices(red, count, r);
    _encode.indices(green, count, g);
    _encode.indices(blue, count, b);
    for (int x = 0; x < count; ++x) {
        std::uint8_t* out = bgr + static_cast<std::ptrdiff_t>(x) * 3;
        out[0] = _encode.at(b[x]);
        out[1] = _encode.at(g[x]);
        out[2] = _encode.at(r[x]);
    }
}

// map_highlights with the tables read by coded value.
TONDOREEL_ROW_LOOP void ToneMapKernel::pq_light(float* __restrict red, float* __restrict green,
                                                float* __restrict blue, int count) const {
    _codes.resize(static_cast<std::size_t>(count) * 3);
    int* r = _codes.data();
    int* g = r + count;
    int* b = g + count;
    code_indices(red, count, r);
    code_indices(green, count, g);
    code_indices(blue, count, b);
    const CodedLight* coded = _coded.data();
    const Curve* curves = _coded_curve.data();
    for (int x = 0; x < count; ++x) {
        // One entry serves the whole pixel, so its gain scales the three components alike and
        // keeps their ratios.
        const Curve brightest = curves[std::max({r[x], g[x], b[x]})];
        float* out[3] = {red + x, green + x, blue + x};
        const int codes[3] = {r[x], g[x], b[x]};
        for (int c = 0; c < 3; ++c) {
            // `whole` keeps the pixel's ratios, `mapped` is the component through the curve on its
            // own, and the lean blends from the first to the second. With light 2, gain 0.4,
            // mapped 0.9 and lean 0.25, whole is 0.8 and the result 0.825. For the brightest
            // component both agree, so the lean leaves it where it is.
            const CodedLight v = coded[codes[c]];
            const float whole = v.light * brightest.gain;
            *out[c] = whole + (v.mapped - whole) * brightest.lean;
        }
    }
}

// HLG's OOTF on the scene luminance, then map_highlights with the curve read by light; each
// step over the whole row, the table reads apart.
TONDOREEL_ROW_LOOP void ToneMapKernel::hlg_light(float* __restrict red, float* __restrict green,
                                                 float* __restrict blue, int count) const {
    _codes.resize(static_cast<std::size_t>(count) * 4);
    int* r = _codes.data();
    int* g = r + count;
    int* b = g + count;
    // The fourth row holds one index per pixel: first that of the scene luminance into _ootf,
    // later that of the brightest component into _curve.
    int* brightest = b + count;
    code_indices(red, count, r);
    code_indices(green, count, g);
    code_indices(blue, count, b);
    const CodedLight* coded = _coded.data();
    for (int x = 0; x < count; ++x) {
        red[x] = coded[r[x]].light;
        green[x] = coded[g[x]].light;
        blue[x] = coded[b[x]].light;
    }
    // The weights belong to the stream's own primaries, so the luminance has to be taken before
    // to_bt709 changes them, and from scene light, before the gain is applied.
    for (int x = 0; x < count; ++x) {
        brightest[x] = LogTable<float>::index(_weights[0] * red[x] + _weights[1] * green[x] +
                                              _weights[2] * blue[x]);
    }
    for (int x = 0; x < count; ++x) {
        const float gain = _ootf.at(brightest[x]);
        red[x] *= gain;
        green[x] *= gain;
        blue[x] *= gain;
    }
    const auto higher = [](float p, float q) { return p < q ? q : p; };
    // The code indices are spent by now, so r, g and b are refilled with positions in _curve. This
    // has to follow the OOTF, since that table is read by display light.
    for (int x = 0; x < count; ++x) {
        r[x] = LogTable<Curve>::index(red[x]);
        g[x] = LogTable<Curve>::index(green[x]);
        b[x] = LogTable<Curve>::index(blue[x]);
        brightest[x] = LogTable<Curve>::index(higher(higher(red[x], green[x]), blue[x]));
    }
    for (int x = 0; x < count; ++x) {
        const Curve top = _curve.at(brightest[x]);
        float* out[3] = {red + x, green + x, blue + x};
        const int steps[3] = {r[x], g[x], b[x]};
        for (int c = 0; c < 3; ++c) {
            // The light is read before it is overwritten. The blend is that of pq_light, with the
            // component's own mapped value worked out as its light times its own gain.
            const float light = *out[c];
            const float whole = light * top.gain;
            *out[c] = whole + (light * _curve.at(steps[c]).gain - whole) * top.lean;
        }
    }
}

// bring_into_gamut's steps, in single precision and without branches.
TONDOREEL_ROW_LOOP void ToneMapKernel::to_bt709(float* __restrict red, float* __restrict green,
                                                float* __restrict blue, int count) const {
    const float* m = _to_bt709;
    const float* w = _bt709_weights;
    const auto lower = [](float a, float b) { return b < a ? b : a; };
    const auto higher = [](float a, float b) { return a < b ? b : a; };
    for (int x = 0; x < count; ++x) {
        const float r0 = red[x], g0 = green[x], b0 = blue[x];
        float r = m[0] * r0 + m[1] * g0 + m[2] * b0;
        float g = m[3] * r0 + m[4] * g0 + m[5] * b0;
        float b = m[6] * r0 + m[7] * g0 + m[8] * b0;
        const float lowest = lower(lower(r, g), b);
        const float luma = higher(w[0] * r + w[1] * g + w[2] * b, 0.0F);
        // The share of the distance from the colour's grey that keeps every component at 0 or
        // above (1 when none is below); a colour darker than black in luminance becomes black.
        // Both sides of each choice are worked out, so that the loop has no branch.
        const float distance = luma - lowest;
        // With luma 0.2 and lowest −0.05 the distance is 0.25 and the share 0.8, which moves the
        // lowest component to 0.2 − 0.25 × 0.8 = 0. The floor of 1e-30 avoids dividing by zero for
        // a grey, whose share is then not used.
        const float share = luma / higher(distance, 1e-30F);
        const float keep = lowest < 0.0F ? share : 1.0F;
        r = luma + (r - luma) * keep;
        g = luma + (g - luma) * keep;
        b = luma + (b - luma) * keep;
        // A pixel with a component above 1 is scaled down as a whole, which keeps its ratios:
        // 1.25, 0.5, 0.25 becomes 1, 0.4, 0.2. Other pixels have a scale of 1.
        const float scale = 1.0F / higher(higher(higher(r, g), b), 1.0F);
        red[x] = r * scale;
        green[x] = g * scale;
        blue[x] = b * scale;
    }
}

}  // namespace tondoreel
