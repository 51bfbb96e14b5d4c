/*
 * Chooses how a stream's code values are to be read and turns single samples into R'G'B'
 * fractions. coding_of settles the matrix weights, range and bit depth once; to_coded_rgb and
 * planar_rgb_signal then apply that coding to a sample, without clamping the result.
 */
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {

namespace {

// AVColorSpace codes and AVColorRange's full range.
constexpr int MATRIX_BT709 = 1;
constexpr int MATRIX_FCC = 4;
constexpr int MATRIX_BT470BG = 5;
constexpr int MATRIX_SMPTE170M = 6;
constexpr int MATRIX_SMPTE240M = 7;
constexpr int MATRIX_BT2020_NCL = 9;
constexpr int MATRIX_BT2020_CL = 10;
constexpr int RANGE_LIMITED = 1;
constexpr int RANGE_FULL = 2;

struct Weights {
    double kr;
    double kb;
};

constexpr Weights BT601{0.299, 0.114};
constexpr Weights BT709{0.2126, 0.0722};
constexpr Weights BT2020{0.2627, 0.0593};

Weights weights_of(const StreamColor& color) {
    switch (color.matrix) {
        case MATRIX_BT709:
            return BT709;
        case MATRIX_FCC:
            return {0.30, 0.11};
        case MATRIX_BT470BG:
        case MATRIX_SMPTE170M:
            return BT601;
        case MATRIX_SMPTE240M:
            return {0.212, 0.087};
        // The constant-luminance variant is read as the non-constant one: it is all but
        // unused, and the two differ only in saturated colours.
        case MATRIX_BT2020_NCL:
        case MATRIX_BT2020_CL:
            return BT2020;
        default:
            break;
    }
    // Reached for untagged streams and for matrix codes not listed above. HDR is tested before
    // size, so a small HDR picture still gets BT.2020; 1024 × 576 itself counts as SD.
    if (color.is_hdr()) {
        return BT2020;
    }
    return color.width > 1024 || color.height > 576 ? BT709 : BT601;
}

}  // namespace

CodedRgb to_coded_rgb(const YcbcrCoding& coding, double y, double cb, double cr) {
    // The limited-range levels are 8-bit numbers, scaled up for deeper samples: at 10 bits the
    // scale is 4, with black at 64 and white at 940. The bit depth must be at least 8, or the
    // shift count turns negative.
    const double scale = static_cast<double>(1 << (coding.bit_depth - 8));
    double luma = 0;
    double blue = 0;
    double red = 0;
    if (coding.full_range) {
        // Full range divides by the highest code, 255 at 8 bits, but zero chroma still sits at
        // 128, not at half of 255.
        const double top = (1 << coding.bit_depth) - 1;
        const double middle = 128.0 * scale;
        luma = y / top;
        blue = (cb - middle) / top;
        red = (cr - middle) / top;
    } else {
        luma = (y - 16.0 * scale) / (219.0 * scale);
        blue = (cb - 128.0 * scale) / (224.0 * scale);
        red = (cr - 128.0 * scale) / (224.0 * scale);
    }
    // Cb and Cr are colour differences divided by 2(1 − k), which is undone here. Green comes
    // last, because it is what remains of luma once the weighted red and blue are taken out.
    const double r = luma + 2.0 * (1.0 - coding.kr) * red;
    const double b = luma + 2.0 * (1.0 - coding.kb) * blue;
    const double g = (luma - coding.kr * r - coding.kb * b) / (1.0 - coding.kr - coding.kb);
    return {r, g, b};
}

CodedRgb planar_rgb_signal(const YcbcrCoding& coding, double r, double g, double b) {
    const double scale = static_cast<double>(1 << (coding.bit_depth - 8));
    const double top = (1 << coding.bit_depth) - 1;
    const auto signal = [&](double v) {
        return coding.full_range ? v / top : (v - 16.0 * scale) / (219.0 * scale);
    };
    return {signal(r), signal(g), signal(b)};
}

YcbcrCoding coding_of(const StreamColor& color, bool full_range_format) {
    const Weights w = weights_of(color);
    // An explicit range tag overrides what the pixel format suggests; other tag values leave the
    // format's answer standing.
    bool full = full_range_format;
    if (color.range == RANGE_FULL) {
        full = true;
    } else if (color.range == RANGE_LIMITED) {
        full = false;
    }
    return {w.kr, w.kb, full, color.bit_depth};
}

}  // namespace tondoreel
