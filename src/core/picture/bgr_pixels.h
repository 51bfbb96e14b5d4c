#pragma once

#include <array>
#include <cmath>
#include <opencv2/core/mat.hpp>

#include "core/picture/shrunk_picture.h"
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {

// Writes the 8-bit BGR image of a shrunk picture: `coded_to_sdr` takes each pixel's coded
// R'G'B' (as `coding` reads it; planar R'G'B' with its range alone) to SDR BT.709 values on the
// 0–1 scale, which are rounded.
template <typename CodedToSdr>
void write_bgr(const ShrunkPicture& picture, YcbcrCoding coding, CodedToSdr coded_to_sdr,
               cv::Mat& bgr) {
    coding.bit_depth = picture.bit_depth;
    bgr.create(picture.y.rows, picture.y.cols, CV_8UC3);
    for (int row = 0; row < bgr.rows; ++row) {
        const float* y = picture.y.ptr<float>(row);
        const float* cb = picture.cb.ptr<float>(row);
        const float* cr = picture.cr.ptr<float>(row);
        auto* out = bgr.ptr<cv::Vec3b>(row);
        for (int col = 0; col < bgr.cols; ++col) {
            const std::array<double, 3> rgb =
                coded_to_sdr(picture.rgb ? planar_rgb_signal(coding, y[col], cb[col], cr[col])
                                         : to_coded_rgb(coding, y[col], cb[col], cr[col]));
            for (int c = 0; c < 3; ++c) {
                const double v = std::round(std::clamp(rgb[c], 0.0, 1.0) * 255.0);
                out[col][2 - c] = static_cast<unsigned char>(v);
            }
        }
    }
}

}  // namespace tondoreel
