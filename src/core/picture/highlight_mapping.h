#pragma once

#include <algorithm>
#include <cmath>

#include "core/picture/gamut_mapping.h"

namespace tondoreel {

// Where the highlights begin to whiten, in units of reference white (the 18 % grey card), and how
// fast they do: the share of each component's own mapping is ((m − 0.18) / m)^1.5, m being the
// colour's brightest component. Both were fitted to how mpv shows HDR (its static BT.2390
// mapping): over 30 flat patches of five hues at six levels from 20 to 2500 cd/m², half came
// within 2 levels of the player's, the farthest (a green beyond BT.709) 18 off.
inline constexpr double WHITENING_START = 0.18;
inline constexpr double WHITENING_POWER = 1.5;

// The share of the per-component mapping in a colour whose brightest component is `brightest`
// (display light relative to reference white): 0 up to the grey card, rising towards 1.
inline double whitening_share(double brightest) {
    if (brightest <= WHITENING_START) {
        return 0.0;
    }
    return std::pow((brightest - WHITENING_START) / brightest, WHITENING_POWER);
}

// Applies a tone curve to a colour of display light, relative to reference white. Dark and
// middle colours are scaled whole by the curve's gain at their brightest component, which keeps
// their hue and saturation; highlights lean towards the curve applied to each component on its
// own, which compresses the brightest component most, so that a bright light whitens as it
// brightens, as on a display: a candle flame or the sun on skin goes towards white, not to a flat
// saturated colour. Every component grows with the light (both mappings do, and the lean grows
// with it), so brighter light stays brighter, in the same order of components.
//
// `curve(x)`: light x relative to reference white to relative SDR light; `share(m)`: the lean
// at brightest component m, whitening_share or a table of it.
template <typename Curve, typename Share>
LinearRgb map_highlights(const LinearRgb& light, Curve curve, Share share) {
    const double brightest = std::max({light[0], light[1], light[2]});
    if (!(brightest > 0)) {
        return {0.0, 0.0, 0.0};
    }
    const double gain = curve(brightest) / brightest;
    const double lean = share(brightest);
    LinearRgb out{};
    for (int c = 0; c < 3; ++c) {
        const double v = std::max(light[c], 0.0);
        const double whole = v * gain;
        out[c] = lean > 0 ? whole + (curve(v) - whole) * lean : whole;
    }
    return out;
}

}  // namespace tondoreel
