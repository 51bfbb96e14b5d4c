#pragma once

extern "C" {
struct AVFrame;
}

namespace tondoreel {

// Where a decoded picture keeps its three components, sample by sample, so that a conversion
// can read every pixel of it: Y'CbCr (planar or semi-planar, chroma subsampled or not), grey
// (luma alone) or planar R'G'B' (gbrp10le and its kin), of 8 to 16 bits, little-endian.
struct PictureLayout {
    enum class Kind { ycbcr, grey, rgb };
    struct Component {
        int plane = 0;
        int step = 1;    // bytes from one sample to the next
        int offset = 0;  // bytes before the first sample
        int shift = 0;   // bits the value is shifted up by in its bytes
    };

    Kind kind = Kind::ycbcr;
    int bit_depth = 8;
    // Y', Cb, Cr for Y'CbCr; R', G', B' for planar R'G'B'; the first alone for grey.
    Component components[3];
    int log2_chroma_width = 0;  // Cb and Cr of Y'CbCr; 0 for R'G'B'
    int log2_chroma_height = 0;
    bool full_range_format = false;  // a JPEG pixel format (yuvj420p and its kin)

    bool wide() const { return bit_depth > 8; }
};

// The layout of `picture`; throws UnsupportedPixelFormat, naming the format, for any other
// (packed RGB, palettes, big-endian or floating-point samples, hardware pictures) and for a
// picture without samples.
PictureLayout layout_of(const AVFrame& picture);

}  // namespace tondoreel
