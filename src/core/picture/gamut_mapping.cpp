#include "core/picture/gamut_mapping.h"

#include <algorithm>

namespace tondoreel {

namespace {

struct Chromaticity {
    double x;
    double y;
};

struct Primaries {
    int code;  // AVColorPrimaries
    Chromaticity red, green, blue;
};

constexpr Chromaticity D65{0.3127, 0.3290};

// The gamuts decoders tag with D65 white; BT.709 is the target.
constexpr Primaries BT709{1, {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}};
constexpr std::array KNOWN_PRIMARIES{
    Primaries{5, {0.640, 0.330}, {0.290, 0.600}, {0.150, 0.060}},   // BT.470 BG, BT.601 625
    Primaries{6, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}},   // SMPTE 170M, BT.601 525
    Primaries{7, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}},   // SMPTE 240M
    Primaries{9, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}},   // BT.2020
    Primaries{12, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}},  // Display P3 (SMPTE 432)
};

// BT.709 luminance weights of linear light.
constexpr double KR = 0.2126;
constexpr double KG = 0.7152;
constexpr double KB = 0.0722;

Matrix3 inverse(const Matrix3& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7],
                 i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
            (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
            (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

Matrix3 product(const Matrix3& l, const Matrix3& r) {
    Matrix3 out{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            for (int k = 0; k < 3; ++k) {
                out[row * 3 + col] += l[row * 3 + k] * r[k * 3 + col];
            }
        }
    }
    return out;
}

// RGB to XYZ of a gamut: the columns are the primaries' XYZ, scaled so that RGB (1, 1, 1)
// gives the white point with Y = 1.
Matrix3 rgb_to_xyz(const Primaries& p) {
    auto xyz = [](Chromaticity c) { return LinearRgb{c.x / c.y, 1.0, (1 - c.x - c.y) / c.y}; };
    const LinearRgb r = xyz(p.red), g = xyz(p.green), b = xyz(p.blue), w = xyz(D65);
    const Matrix3 columns{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    const LinearRgb s = multiply(inverse(columns), w);
    return {r[0] * s[0], g[0] * s[1], b[0] * s[2], r[1] * s[0], g[1] * s[1],
            b[1] * s[2], r[2] * s[0], g[2] * s[1], b[2] * s[2]};
}

}  // namespace

LinearRgb multiply(const Matrix3& m, const LinearRgb& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

std::optional<Matrix3> primaries_to_bt709(int primaries) {
    for (const Primaries& p : KNOWN_PRIMARIES) {
        if (p.code == primaries) {
            return product(inverse(rgb_to_xyz(BT709)), rgb_to_xyz(p));
        }
    }
    return std::nullopt;
}

LinearRgb luminance_weights(int primaries) {
    Primaries chosen = BT709;
    for (const Primaries& p : KNOWN_PRIMARIES) {
        if (p.code == primaries) {
            chosen = p;
        }
    }
    const Matrix3 m = rgb_to_xyz(chosen);
    return {m[3], m[4], m[5]};
}

LinearRgb bring_into_gamut(LinearRgb rgb) {
    const double luma = std::max(KR * rgb[0] + KG * rgb[1] + KB * rgb[2], 0.0);
    const double lowest = std::min({rgb[0], rgb[1], rgb[2]});
    if (lowest < 0) {
        // The share of the colour's distance from its grey that keeps every component at 0
        // or above; a colour darker than black in luminance becomes black.
        const double keep = luma > 0 ? luma / (luma - lowest) : 0.0;
        for (double& c : rgb) {
            c = luma + (c - luma) * keep;
        }
    }
    const double highest = std::max({rgb[0], rgb[1], rgb[2]});
    if (highest > 1.0) {
        for (double& c : rgb) {
            c /= highest;
        }
    }
    for (double& c : rgb) {
        c = std::clamp(c, 0.0, 1.0);
    }
    return rgb;
}

}  // namespace tondoreel
