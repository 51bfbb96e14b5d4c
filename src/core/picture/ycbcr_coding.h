#pragma once

#include <array>

#include "core/picture/stream_color.h"

namespace tondoreel {

// How a picture's Y'CbCr code values stand for R'G'B': the matrix's luma weights of red and
// blue, and the range and bit depth of the codes.
struct YcbcrCoding {
    double kr;
    double kb;
    bool full_range;
    int bit_depth;
};

// Coded R'G'B', 0–1 inside the gamut (values outside are kept for the caller to judge).
using CodedRgb = std::array<double, 3>;

CodedRgb to_coded_rgb(const YcbcrCoding& coding, double y, double cb, double cr);
// The same for planar R'G'B' code values, which need no matrix: only the range and bit depth.
CodedRgb planar_rgb_signal(const YcbcrCoding& coding, double r, double g, double b);

// The coding a player applies to a stream's pictures: the tagged matrix (BT.601, BT.709,
// SMPTE 240M, BT.2020, FCC); untagged, BT.709 for HD pictures (wider than 1024 or taller than
// 576) and BT.601 for SD, and BT.2020 for HDR streams. The tagged range; untagged, full for the
// JPEG pixel formats (`full_range_format`) and limited for all others.
YcbcrCoding coding_of(const StreamColor& color, bool full_range_format);

}  // namespace tondoreel
