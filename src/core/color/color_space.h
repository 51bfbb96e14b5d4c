#pragma once

#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel {

// Hue in degrees [0, 360), saturation and value in [0, 1]; 32-bit like every step that makes it,
// because profiles compare these with thresholds and the precision decides the margins.
struct Hsv {
    float h = 0;
    float s = 0;
    float v = 0;
};
using HsvArray = std::vector<Hsv>;

// CIE 1976 L*a*b* relative to D65: L from 0 (black) to about 100 (white); a and b unbounded.
struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};
using LabArray = std::vector<Lab>;

// A colour on the 0-255 scale, not rounded.
struct ColorTriple {
    double r = 0;
    double g = 0;
    double b = 0;
};

// HSV of every pixel, in input order.
HsvArray rgb_to_hsv(PixelView pixels);

// The colour of one HSV triple (H in degrees, S and V in [0, 1]); neither clipped nor rounded.
ColorTriple hsv_to_rgb(double h, double s, double v);

// Lab of every pixel, in input order.
LabArray rgb_to_lab(PixelView pixels);

// The colour of one Lab triple, each channel clipped to [0, 255], not rounded. Not the exact
// inverse of rgb_to_lab: white comes back as (254.99999, 255.00002, 254.999997).
ColorTriple lab_to_rgb(double l, double a, double b);
inline ColorTriple lab_to_rgb(const Lab& lab) {
    return lab_to_rgb(lab.l, lab.a, lab.b);
}

// Pushes a colour away from grey: its HSL saturation is multiplied by `factor` (capped at 1).
// Greys, black and white come back unchanged.
RgbColor boost_saturation(RgbColor color, double factor = 1.3);

// Each channel clipped to [0, 255] and truncated toward zero; colours are never rounded.
RgbColor truncated(const ColorTriple& color);

}  // namespace tondoreel
