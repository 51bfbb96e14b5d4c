#include "core/picture/tone_map_kernel.h"

#include "core/picture/tone_curve.h"
#include "core/picture/transfer_curves.h"

namespace tondoreel {

namespace {

constexpr int PRIMARIES_UNSPECIFIED = 2;
constexpr int PRIMARIES_BT2020 = 9;

int primaries_of(const StreamColor& color) {
    return color.primaries == PRIMARIES_UNSPECIFIED ? PRIMARIES_BT2020 : color.primaries;
}

std::vector<float> decode_table(bool hlg, int steps) {
    std::vector<float> table(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double coded = static_cast<double>(i) / steps;
        table[i] = static_cast<float>(hlg ? hlg_to_scene_light(coded)
                                          : pq_to_light(coded) / REFERENCE_WHITE);
    }
    return table;
}

}  // namespace

ToneMapKernel::ToneMapKernel(const StreamColor& color, double peak)
    : _hlg(color.transfer == StreamColor::TRANSFER_HLG),
      _weights(luminance_weights(primaries_of(color))),
      _to_bt709(primaries_to_bt709(primaries_of(color))),
      _decode(decode_table(_hlg, CODE_STEPS)),
      _ootf([](double luminance) {
          return hlg_ootf_gain(luminance, DEFAULT_HDR_PEAK) / REFERENCE_WHITE;
      }),
      _gain([curve = ToneCurve(peak)](double light) {
          return curve.map(light * REFERENCE_WHITE) / light;
      }),
      _share(whitening_share),
      _encode([](double light) { return std::round(light_to_sdr(light) * 255.0); }) {}

}  // namespace tondoreel
