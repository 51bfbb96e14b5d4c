/*
 * Converts 8-bit pixels to HSV or Lab, turns single HSV or Lab triples back into RGB on the 0-255
 * scale, and boosts the saturation of finished 8-bit colours. The pixel conversions read their
 * channels from 256-entry tables built on first use, the linear table being derived from the unit
 * one. Pixel-to-HSV arithmetic stays in 32-bit floats, while the Lab matrices and curves run in
 * doubles. Cutting a channel down to a byte is a separate last step, shared by truncated and
 * boost_saturation.
 */
#include "core/color/color_space.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tondoreel {

namespace {

using ChannelTable = std::array<float, 256>;

// An 8-bit channel on the 0-1 scale: a 32-bit division, tabulated once since there are only 256
// inputs.
const ChannelTable& unit_channels() {
    // Filled on the first call; the language makes initialisation of a local static thread-safe,
    // so concurrent first callers share one finished table.
    static const ChannelTable table = [] {
        ChannelTable t{};
        for (int v = 0; v < 256; ++v) {
            t[v] = static_cast<float>(v) / 255.0f;
        }
        return t;
    }();
    return table;
}

// sRGB decoding of each 8-bit channel, entirely in 32-bit with 32-bit constants.
float decode_srgb(float c) {
    if (c > 0.04045f) {
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return c / 12.92f;
}

const ChannelTable& linear_channels() {
    static const ChannelTable table = [] {
        const ChannelTable& unit = unit_channels();
        ChannelTable t{};
        for (int v = 0; v < 256; ++v) {
            t[v] = decode_srgb(unit[v]);
        }
        return t;
    }();
    return table;
}

Hsv hsv_of(const Pixel& p, const ChannelTable& unit) {
    const float r = unit[p[0]];
    const float g = unit[p[1]];
    const float b = unit[p[2]];
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    float h = 0.0f;
    if (delta != 0.0f) {
        // When channels share the maximum the later test wins: blue over green over red.
        if (max == r) {
            // For (255, 0, 51) the quotient is about -0.2, which wraps to 5.8 and gives a hue of
            // about 348 degrees.
            float sector = (g - b) / delta;
            if (sector < 0.0f) {
                sector += 6.0f;  // floored modulo 6 of a quotient in [-1, 1]
            }
            h = 60.0f * sector;
        }
        if (max == g) {
            h = 60.0f * ((b - r) / delta + 2.0f);
        }
        if (max == b) {
            h = 60.0f * ((r - g) / delta + 4.0f);
        }
    }
    // Black has a maximum of 0 and gets saturation 0 here instead of 0 / 0.
    const float s = max == 0.0f ? 0.0f : delta / max;
    return {h, s, max};
}

constexpr double LAB_EPSILON = 0.008856;
constexpr double LAB_KAPPA = 903.3;
constexpr double WHITE_X = 0.95047;
constexpr double WHITE_Y = 1.0;
constexpr double WHITE_Z = 1.08883;

// A cube root above the threshold and a straight line below it; the two meet at about 0.2069. The
// line gives 16 / 116 for 0, which lab_of turns into an L of 0 for black.
double lab_f(double t) {
    return t > LAB_EPSILON ? std::cbrt(t) : (LAB_KAPPA * t + 16.0) / 116.0;
}

Lab lab_of(const Pixel& p, const ChannelTable& linear) {
    const double r = linear[p[0]];
    const double g = linear[p[1]];
    const double b = linear[p[2]];
    // The coefficients of each row add up to that axis of the white point. Equal r, g and b
    // therefore give nearly equal fx, fy and fz, and a grey lands with a and b close to 0.
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    const double z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
    const double fx = lab_f(x / WHITE_X);
    const double fy = lab_f(y / WHITE_Y);
    const double fz = lab_f(z / WHITE_Z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The inverse of lab_f for X and Z, tested on the cube.
double lab_f_inverse(double f) {
    // An f of 0.5 gives the cube 0.125 and keeps it; an f of 0.15 gives 0.003375, below the
    // threshold, so the line is used and returns about 0.00155.
    const double cube = std::pow(f, 3.0);
    return cube > LAB_EPSILON ? cube : (116.0 * f - 16.0) / LAB_KAPPA;
}

double encode_srgb(double c) {
    // Negative channels, which colours outside the RGB range produce, take the linear branch, so
    // pow never gets a negative base and cannot return NaN for one.
    if (c > 0.0031308) {
        return 1.055 * std::pow(c, 0.4166666666666667) - 0.055;
    }
    return 12.92 * c;
}

double clip_255(double c) {
    return std::clamp(c, 0.0, 255.0);
}

std::uint8_t truncated_channel(double c) {
    if (!(c > 0.0)) {
        return 0;  // negatives, and NaN, which has no integer value
    }
    // The upper limit is applied before the cast, because converting a double too large for the
    // byte is undefined. A value of 254.99999 becomes 254.
    return static_cast<std::uint8_t>(std::min(c, 255.0));
}

}  // namespace

HsvArray rgb_to_hsv(PixelView pixels) {
    const ChannelTable& unit = unit_channels();
    HsvArray hsv(pixels.size());
    std::transform(pixels.begin(), pixels.end(), hsv.begin(),
                   [&unit](const Pixel& p) { return hsv_of(p, unit); });
    return hsv;
}

ColorTriple hsv_to_rgb(double h, double s, double v) {
    const double c = v * s;
    // The position within a pair of 60-degree sectors, so that x rises through one sector and
    // falls through the next. For h = 30 and s = v = 1 it is 0.5, x is 0.5, and the result is
    // (255, 127.5, 0).
    double sector = std::fmod(h / 60.0, 2.0);
    if (sector < 0.0) {
        sector += 2.0;  // floored modulo
    }
    const double x = c * (1.0 - std::abs(sector - 1.0));
    const double m = v - c;
    ColorTriple rgb;
    if (h < 60.0) {
        rgb = {c, x, 0.0};
    } else if (h < 120.0) {
        rgb = {x, c, 0.0};
    } else if (h < 180.0) {
        rgb = {0.0, c, x};
    } else if (h < 240.0) {
        rgb = {0.0, x, c};
    } else if (h < 300.0) {
        rgb = {x, 0.0, c};
    } else {
        // Also takes hues of 360 and above; 360 itself gives x = 0 and so the same colour as 0.
        rgb = {c, 0.0, x};
    }
    return {(rgb.r + m) * 255.0, (rgb.g + m) * 255.0, (rgb.b + m) * 255.0};
}

LabArray rgb_to_lab(PixelView pixels) {
    const ChannelTable& linear = linear_channels();
    LabArray lab(pixels.size());
    std::transform(pixels.begin(), pixels.end(), lab.begin(),
                   [&linear](const Pixel& p) { return lab_of(p, linear); });
    return lab;
}

ColorTriple lab_to_rgb(double l, double a, double b) {
    // Undoes the last line of lab_of: fy comes from L alone, and fx and fz from their differences
    // to it.
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    // Y is tested on L itself, X and Z on their cubes.
    const double yr = l > LAB_KAPPA * LAB_EPSILON ? std::pow(fy, 3.0) : l / LAB_KAPPA;
    const double x = lab_f_inverse(fx) * WHITE_X;
    const double y = yr * WHITE_Y;
    const double z = lab_f_inverse(fz) * WHITE_Z;
    const double r = 3.2404542 * x + -1.5371385 * y + -0.4985314 * z;
    const double g = -0.969266 * x + 1.8760108 * y + 0.041556 * z;
    const double bl = 0.0556434 * x + -0.2040259 * y + 1.0572252 * z;
    return {clip_255(encode_srgb(r) * 255.0), clip_255(encode_srgb(g) * 255.0),
            clip_255(encode_srgb(bl) * 255.0)};
}

RgbColor boost_saturation(RgbColor color, double factor) {
    const double r = color.r / 255.0;
    const double g = color.g / 255.0;
    const double b = color.b / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    // Greys must leave here: their saturation is 0, and the ratio below divides by it.
    if (max == min) {
        return color;
    }
    const double l = (max + min) / 2.0;
    const double s = l <= 0.5 ? (max - min) / (max + min) : (max - min) / (2.0 - max - min);
    // With a factor of 1.25, a saturation of 0.9 stops at 1, so the channels spread by about 1.11
    // instead.
    const double new_s = std::min(1.0, s * factor);
    const double grey = (r + g + b) / 3.0;
    const double ratio = new_s / s;
    const auto push = [grey, ratio](double c) {
        // Each channel moves along its distance from the channel mean. With a ratio of 1.25, (200,
        // 100, 100) has a mean of 133.33 and becomes (216, 91, 91) after truncation.
        return truncated_channel(clip_255((grey + (c - grey) * ratio) * 255.0));
    };
    return {push(r), push(g), push(b)};
}

RgbColor truncated(const ColorTriple& color) {
    return {truncated_channel(color.r), truncated_channel(color.g), truncated_channel(color.b)};
}

}  // namespace tondoreel
