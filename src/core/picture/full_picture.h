#pragma once

#include <cstdint>
#include <cstring>
#include <opencv2/core/mat.hpp>

#include "core/picture/picture_layout.h"
#include "core/picture/ycbcr_coding.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tondoreel {

// Converts every pixel of a decoded picture, at its own size, into an 8-bit BGR image:
// `pixel(r, g, b, out)` takes the pixel's coded R'G'B' (0 to 1 within the signal's range, as
// `coding` reads Y'CbCr; planar R'G'B' read in the coding's range; grey as luma alone) and
// writes its three bytes. Chroma that is subsampled serves each pixel of its block.
template <typename Pixel>
void convert_every_pixel(const AVFrame& picture, const PictureLayout& layout,
                         const YcbcrCoding& coding, Pixel pixel, cv::Mat& bgr);

namespace detail {

template <typename Sample>
struct SampleRow {
    const std::uint8_t* start;
    int step;
    int shift;

    int operator[](int x) const {
        Sample value;
        std::memcpy(&value, start + static_cast<std::ptrdiff_t>(x) * step, sizeof value);
        return static_cast<int>(value >> shift);
    }
};

template <typename Sample>
SampleRow<Sample> sample_row(const AVFrame& picture, const PictureLayout::Component& c, int row) {
    return {picture.data[c.plane] + static_cast<std::ptrdiff_t>(row) * picture.linesize[c.plane] +
                c.offset,
            c.step, c.shift};
}

// The affine maps from code values to the 0–1 signal: luma (and R'G'B'), and colour difference.
struct SignalScale {
    float luma_gain, luma_offset, chroma_gain, chroma_offset;
};

inline SignalScale signal_scale(const YcbcrCoding& coding) {
    const double scale = static_cast<double>(1 << (coding.bit_depth - 8));
    const double top = (1 << coding.bit_depth) - 1;
    if (coding.full_range) {
        return {static_cast<float>(1.0 / top), 0.0F, static_cast<float>(1.0 / top),
                static_cast<float>(-128.0 * scale / top)};
    }
    return {static_cast<float>(1.0 / (219.0 * scale)), static_cast<float>(-16.0 / 219.0),
            static_cast<float>(1.0 / (224.0 * scale)), static_cast<float>(-128.0 / 224.0)};
}

template <typename Sample, typename Pixel>
void convert_rows(const AVFrame& picture, const PictureLayout& layout, const YcbcrCoding& coding,
                  Pixel& pixel, cv::Mat& bgr) {
    const SignalScale s = signal_scale(coding);
    const float to_red = static_cast<float>(2.0 * (1.0 - coding.kr));
    const float to_blue = static_cast<float>(2.0 * (1.0 - coding.kb));
    const double kg = 1.0 - coding.kr - coding.kb;
    const float blue_to_green = static_cast<float>(2.0 * coding.kb * (1.0 - coding.kb) / kg);
    const float red_to_green = static_cast<float>(2.0 * coding.kr * (1.0 - coding.kr) / kg);
    const int chroma_x = layout.log2_chroma_width;
    const int chroma_y = layout.log2_chroma_height;
    for (int row = 0; row < bgr.rows; ++row) {
        std::uint8_t* out = bgr.ptr<std::uint8_t>(row);
        const auto first = sample_row<Sample>(picture, layout.components[0], row);
        if (layout.kind == PictureLayout::Kind::grey) {
            for (int x = 0; x < bgr.cols; ++x) {
                const float luma = static_cast<float>(first[x]) * s.luma_gain + s.luma_offset;
                pixel(luma, luma, luma, out + 3 * x);
            }
            continue;
        }
        if (layout.kind == PictureLayout::Kind::rgb) {
            const auto green = sample_row<Sample>(picture, layout.components[1], row);
            const auto blue = sample_row<Sample>(picture, layout.components[2], row);
            for (int x = 0; x < bgr.cols; ++x) {
                pixel(static_cast<float>(first[x]) * s.luma_gain + s.luma_offset,
                      static_cast<float>(green[x]) * s.luma_gain + s.luma_offset,
                      static_cast<float>(blue[x]) * s.luma_gain + s.luma_offset, out + 3 * x);
            }
            continue;
        }
        const auto cb = sample_row<Sample>(picture, layout.components[1], row >> chroma_y);
        const auto cr = sample_row<Sample>(picture, layout.components[2], row >> chroma_y);
        for (int x = 0; x < bgr.cols; ++x) {
            const float luma = static_cast<float>(first[x]) * s.luma_gain + s.luma_offset;
            const float blue = static_cast<float>(cb[x >> chroma_x]) * s.chroma_gain + s.chroma_offset;
            const float red = static_cast<float>(cr[x >> chroma_x]) * s.chroma_gain + s.chroma_offset;
            pixel(luma + to_red * red, luma - blue_to_green * blue - red_to_green * red,
                  luma + to_blue * blue, out + 3 * x);
        }
    }
}

}  // namespace detail

template <typename Pixel>
void convert_every_pixel(const AVFrame& picture, const PictureLayout& layout,
                         const YcbcrCoding& coding, Pixel pixel, cv::Mat& bgr) {
    bgr.create(picture.height, picture.width, CV_8UC3);
    if (layout.wide()) {
        detail::convert_rows<std::uint16_t>(picture, layout, coding, pixel, bgr);
    } else {
        detail::convert_rows<std::uint8_t>(picture, layout, coding, pixel, bgr);
    }
}

}  // namespace tondoreel
