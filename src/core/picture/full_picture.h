#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <opencv2/core/mat.hpp>
#include <vector>

#include "core/picture/picture_layout.h"
#include "core/picture/ycbcr_coding.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tondoreel {

// The most pixels a picture is converted at: pictures up to this size (720 × 576 and below)
// are converted pixel by pixel; larger ones on square blocks of 2 × 2 pixels (1080p), 4 × 4 (4K)
// and so on, the smallest that brings them within it, whose code values are averaged first. For
// 4:2:0 pictures of 1080p a 2 × 2 block is the chroma's own sample, so only luma is averaged;
// the conversion of 1080p and of 4K then costs about as much as the plain reading's.
inline constexpr int MOST_CONVERTED_PIXELS = 1 << 19;

// The side of the blocks, as a power of two, that a picture of `width` × `height` is converted
// on (0: every pixel), never so large that the converted picture is smaller than `side`.
int block_shift(int width, int height, int side);

// Converts a decoded picture into an 8-bit BGR image, one pixel per block of 2^shift × 2^shift
// pixels, row by row: `row(r, g, b, count, out)` takes `count` pixels' coded R'G'B' (0 to 1
// within the signal's range, as `coding` reads Y'CbCr; planar R'G'B' read in the coding's range;
// grey as luma alone), in three rows it may overwrite, and writes their bytes. Chroma that is
// subsampled serves each pixel of its block.
template <typename Row>
void convert_pixels(const AVFrame& picture, const PictureLayout& layout, const YcbcrCoding& coding,
                    int shift, Row row, cv::Mat& bgr);

namespace detail {

template <typename Sample>
int sample_at(const std::uint8_t* row, int step, int shift, int x) {
    Sample value;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * step, sizeof value);
    return static_cast<int>(value >> shift);
}

// The mean code value of one component over blocks of `block_x` × `block_y` samples whose top
// row is `row`, for `count` blocks along the row.
template <typename Sample>
void block_means(const AVFrame& picture, const PictureLayout::Component& c, int row, int block_x,
                 int block_y, int count, float* means) {
    const auto line = [&](int dy) {
        return picture.data[c.plane] +
               static_cast<std::ptrdiff_t>(row + dy) * picture.linesize[c.plane] + c.offset;
    };
    if (block_x == 1 && block_y == 1) {
        const std::uint8_t* top = line(0);
        for (int x = 0; x < count; ++x) {
            means[x] = static_cast<float>(sample_at<Sample>(top, c.step, c.shift, x));
        }
        return;
    }
    if (block_x == 2 && block_y == 2) {
        const std::uint8_t* top = line(0);
        const std::uint8_t* bottom = line(1);
        for (int x = 0; x < count; ++x) {
            const int sum = sample_at<Sample>(top, c.step, c.shift, 2 * x) +
                            sample_at<Sample>(top, c.step, c.shift, 2 * x + 1) +
                            sample_at<Sample>(bottom, c.step, c.shift, 2 * x) +
                            sample_at<Sample>(bottom, c.step, c.shift, 2 * x + 1);
            means[x] = static_cast<float>(sum) * 0.25F;
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        means[x] = 0.0F;
    }
    for (int dy = 0; dy < block_y; ++dy) {
        const std::uint8_t* samples = line(dy);
        for (int x = 0; x < count; ++x) {
            int sum = 0;
            for (int dx = 0; dx < block_x; ++dx) {
                sum += sample_at<Sample>(samples, c.step, c.shift, x * block_x + dx);
            }
            means[x] += static_cast<float>(sum);
        }
    }
    const float scale = 1.0F / static_cast<float>(block_x * block_y);
    for (int x = 0; x < count; ++x) {
        means[x] *= scale;
    }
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

template <typename Sample, typename Row>
void convert_rows(const AVFrame& picture, const PictureLayout& layout, const YcbcrCoding& coding,
                  int shift, Row& convert_row, cv::Mat& bgr) {
    const SignalScale s = signal_scale(coding);
    const float to_red = static_cast<float>(2.0 * (1.0 - coding.kr));
    const float to_blue = static_cast<float>(2.0 * (1.0 - coding.kb));
    const double kg = 1.0 - coding.kr - coding.kb;
    const float blue_to_green = static_cast<float>(2.0 * coding.kb * (1.0 - coding.kb) / kg);
    const float red_to_green = static_cast<float>(2.0 * coding.kr * (1.0 - coding.kr) / kg);
    const int block = 1 << shift;
    const bool ycbcr = layout.kind == PictureLayout::Kind::ycbcr;
    const bool grey = layout.kind == PictureLayout::Kind::grey;
    // A block of chroma samples per output pixel when the blocks are larger than the chroma's
    // subsampling; otherwise one sample serves 2^(subsampling − shift) output pixels.
    const int chroma_x = ycbcr ? layout.log2_chroma_width : 0;
    const int chroma_y = ycbcr ? layout.log2_chroma_height : 0;
    const int chroma_block_x = std::max(block >> chroma_x, 1);
    const int chroma_block_y = std::max(block >> chroma_y, 1);
    const int repeat = chroma_x > shift ? chroma_x - shift : 0;
    const int width = bgr.cols;
    const int chroma_count = ((width - 1) >> repeat) + 1;
    std::vector<float> rows(static_cast<std::size_t>(width) * 3 + 2 * chroma_count);
    float* red = rows.data();
    float* green = red + width;
    float* blue = green + width;
    float* cb = blue + width;
    float* cr = cb + chroma_count;
    for (int y = 0; y < bgr.rows; ++y) {
        std::uint8_t* out = bgr.ptr<std::uint8_t>(y);
        if (grey) {
            block_means<Sample>(picture, layout.components[0], y << shift, block, block, width,
                                red);
            for (int x = 0; x < width; ++x) {
                red[x] = red[x] * s.luma_gain + s.luma_offset;
                green[x] = red[x];
                blue[x] = red[x];
            }
        } else if (!ycbcr) {
            float* planes[3] = {red, green, blue};
            for (int c = 0; c < 3; ++c) {
                block_means<Sample>(picture, layout.components[c], y << shift, block, block, width,
                                    planes[c]);
                for (int x = 0; x < width; ++x) {
                    planes[c][x] = planes[c][x] * s.luma_gain + s.luma_offset;
                }
            }
        } else {
            // The luma row goes into `green` until the three components are worked out.
            block_means<Sample>(picture, layout.components[0], y << shift, block, block, width,
                                green);
            const int chroma_row = (y << shift) >> chroma_y;
            block_means<Sample>(picture, layout.components[1], chroma_row, chroma_block_x,
                                chroma_block_y, chroma_count, cb);
            block_means<Sample>(picture, layout.components[2], chroma_row, chroma_block_x,
                                chroma_block_y, chroma_count, cr);
            for (int x = 0; x < chroma_count; ++x) {
                cb[x] = cb[x] * s.chroma_gain + s.chroma_offset;
                cr[x] = cr[x] * s.chroma_gain + s.chroma_offset;
            }
            for (int x = 0; x < width; ++x) {
                const float luma = green[x] * s.luma_gain + s.luma_offset;
                const float b = cb[x >> repeat];
                const float r = cr[x >> repeat];
                red[x] = luma + to_red * r;
                green[x] = luma - blue_to_green * b - red_to_green * r;
                blue[x] = luma + to_blue * b;
            }
        }
        convert_row(red, green, blue, width, out);
    }
}

}  // namespace detail

template <typename Row>
void convert_pixels(const AVFrame& picture, const PictureLayout& layout, const YcbcrCoding& coding,
                    int shift, Row row, cv::Mat& bgr) {
    bgr.create(std::max(picture.height >> shift, 1), std::max(picture.width >> shift, 1), CV_8UC3);
    if (layout.wide()) {
        detail::convert_rows<std::uint16_t>(picture, layout, coding, shift, row, bgr);
    } else {
        detail::convert_rows<std::uint8_t>(picture, layout, coding, shift, row, bgr);
    }
}

}  // namespace tondoreel
