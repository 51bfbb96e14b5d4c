#pragma once

#include <opencv2/core/mat.hpp>

extern "C" {
struct AVFrame;
}

namespace tondoreel {

// A decoded Y'CbCr picture shrunk by area averaging before any colour work, its three
// components at one size, as 32-bit floats holding the picture's code values (0 to 1023 for
// 10 bits, say). The shown colours work on it: for SDR streams coded values average much as
// their colours do. The tone mapping converts the pixels themselves (full_picture.h).
struct ShrunkPicture {
    cv::Mat y, cb, cr;  // R', G' and B' for planar R'G'B'
    int bit_depth = 8;
    bool full_range_format = false;  // a JPEG pixel format (yuvj420p and its kin)
    bool rgb = false;                // planar R'G'B' (gbrp10le and its kin)
};

// The size a picture of `width` × `height` is shrunk to when its thumbnail is `side` pixels
// square: eight times the side on each axis where the picture is larger (128 × 128 for the
// usual 16), the picture's own size where it is smaller, and never below the side. Averaging
// coded values is not averaging colours (a PQ-coded block of black and white averages far
// darker than its SDR thumbnail would), so the blocks averaged before the colour work are kept
// small: on a sharp-edged clip the Median palette moved by 6 levels at 4 × the side, 4 at 8 ×
// and 3 at 16 ×, where the colour work on 1080p cost more than the plain reading's conversion.
cv::Size shrunk_size(int width, int height, int side);

// Shrinks the components of `picture` to its shrunk_size for thumbnails `side` pixels square. Takes
// planar and semi-planar Y'CbCr of 8 to 16 bits, little-endian (yuv420p, yuvj420p, yuv422p10le,
// yuv444p10le, p010le, nv12, …), grey of 8 to 16 bits (gray, gray10le, …) and planar R'G'B' of 8
// to 16 bits (gbrp, gbrp10le, …); throws
// UnsupportedPixelFormat for any other.
ShrunkPicture shrink_picture(const AVFrame& picture, int side);

}  // namespace tondoreel
