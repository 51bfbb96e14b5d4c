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

// The most blocks a picture is converted on: pictures up to this size (720 × 576 and below) are
// converted pixel by pixel; larger ones on square blocks of 2 × 2 pixels (720p, 1080p), 4 × 4
// (4K) and so on, the smallest that brings them within it. A block whose code values are all
// close (BLOCK_SPREAD) is converted once, on their mean: over so small a step the curves are as
// good as straight. A block that holds an edge or fine detail has each of its pixels converted,
// and the block gets the mean of their SDR values, as an SDR picture's pixels would be averaged.
// Most blocks of a film are smooth, so the conversion of 1080p and of 4K costs about what the
// plain reading's does; a picture of fine detail all over costs up to a pixel-by-pixel
// conversion.
inline constexpr int MOST_CONVERTED_PIXELS = 1 << 19;
// The largest spread of a block's code values (highest less lowest, on the 8-bit scale: 16 on
// the 10-bit one) that is converted on its mean: the mean of two PQ greys 16 codes of 10 bits
// apart, anywhere on the scale, converts within 0.3 of a level of the mean of their SDR values.
inline constexpr float BLOCK_SPREAD = 4.0F;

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

// block_means for samples that lie side by side with nothing to shift: blocks of `block`
// × `block`, `line(dy)` the start of the block's row dy.
template <typename Sample, typename Line>
void contiguous_block_means(const Line& line, int block, int count, float* means, float* spreads) {
    const int width = count * block;
    thread_local std::vector<int> sums, lows, highs;
    sums.assign(static_cast<std::size_t>(width), 0);
    lows.assign(static_cast<std::size_t>(width), 1 << 30);
    highs.assign(static_cast<std::size_t>(width), 0);
    int* __restrict sum = sums.data();
    int* __restrict low = lows.data();
    int* __restrict high = highs.data();
    for (int dy = 0; dy < block; ++dy) {
        const Sample* __restrict samples = reinterpret_cast<const Sample*>(line(dy));
        for (int x = 0; x < width; ++x) {
            const int v = samples[x];
            sum[x] += v;
            low[x] = v < low[x] ? v : low[x];
            high[x] = v > high[x] ? v : high[x];
        }
    }
    const float scale = 1.0F / static_cast<float>(block * block);
    for (int x = 0; x < count; ++x) {
        int total = 0;
        int lowest = 1 << 30;
        int highest = 0;
        for (int dx = 0; dx < block; ++dx) {
            const int i = x * block + dx;
            total += sum[i];
            lowest = low[i] < lowest ? low[i] : lowest;
            highest = high[i] > highest ? high[i] : highest;
        }
        means[x] = static_cast<float>(total) * scale;
        if (spreads != nullptr) {
            spreads[x] = static_cast<float>(highest - lowest);
        }
    }
}

// The mean code value of one component over blocks of `block_x` × `block_y` samples whose top
// row is `row`, for `count` blocks along the row, and, when `spreads` is given, the spread of
// each block's values (highest less lowest).
template <typename Sample>
void block_means(const AVFrame& picture, const PictureLayout::Component& c, int row, int block_x,
                 int block_y, int count, float* means, float* spreads) {
    const auto line = [&](int dy) {
        return picture.data[c.plane] +
               static_cast<std::ptrdiff_t>(row + dy) * picture.linesize[c.plane] + c.offset;
    };
    if (block_x == 1 && block_y == 1) {
        const std::uint8_t* top = line(0);
        for (int x = 0; x < count; ++x) {
            means[x] = static_cast<float>(sample_at<Sample>(top, c.step, c.shift, x));
            if (spreads != nullptr) {
                spreads[x] = 0.0F;
            }
        }
        return;
    }
    if (block_x == 2 && block_y == 2) {
        const std::uint8_t* top = line(0);
        const std::uint8_t* bottom = line(1);
        for (int x = 0; x < count; ++x) {
            const int a = sample_at<Sample>(top, c.step, c.shift, 2 * x);
            const int b = sample_at<Sample>(top, c.step, c.shift, 2 * x + 1);
            const int d = sample_at<Sample>(bottom, c.step, c.shift, 2 * x);
            const int e = sample_at<Sample>(bottom, c.step, c.shift, 2 * x + 1);
            means[x] = static_cast<float>(a + b + d + e) * 0.25F;
            spreads[x] = static_cast<float>(std::max(std::max(a, b), std::max(d, e)) -
                                            std::min(std::min(a, b), std::min(d, e)));
        }
        return;
    }
    if (block_x == block_y && block_x > 1 && c.step == static_cast<int>(sizeof(Sample)) &&
        c.shift == 0) {
        // Samples side by side (planar formats): the rows of a block are first combined sample
        // by sample, which the compiler vectorises, and then each block's columns.
        contiguous_block_means<Sample>(line, block_x, count, means, spreads);
        return;
    }
    if (block_x == 4 && block_y == 4) {
        const std::uint8_t* rows[4] = {line(0), line(1), line(2), line(3)};
        for (int x = 0; x < count; ++x) {
            int sum = 0;
            int lowest = 1 << 30;
            int highest = 0;
            for (const std::uint8_t* samples : rows) {
                for (int dx = 0; dx < 4; ++dx) {
                    const int v = sample_at<Sample>(samples, c.step, c.shift, 4 * x + dx);
                    sum += v;
                    lowest = v < lowest ? v : lowest;
                    highest = v > highest ? v : highest;
                }
            }
            means[x] = static_cast<float>(sum) * (1.0F / 16.0F);
            spreads[x] = static_cast<float>(highest - lowest);
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        int sum = 0;
        int lowest = 1 << 30;
        int highest = 0;
        for (int dy = 0; dy < block_y; ++dy) {
            const std::uint8_t* samples = line(dy);
            for (int dx = 0; dx < block_x; ++dx) {
                const int v = sample_at<Sample>(samples, c.step, c.shift, x * block_x + dx);
                sum += v;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        means[x] = static_cast<float>(sum) / static_cast<float>(block_x * block_y);
        if (spreads != nullptr) {
            spreads[x] = static_cast<float>(highest - lowest);
        }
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

// How one picture's code values become coded R'G'B'.
struct Signal {
    SignalScale scale;
    float to_red, to_blue, blue_to_green, red_to_green;
    PictureLayout::Kind kind;

    // One pixel's (or block's) code values to coded R'G'B'.
    void to_rgb(float first, float second, float third, float& r, float& g, float& b) const {
        if (kind == PictureLayout::Kind::ycbcr) {
            const float luma = first * scale.luma_gain + scale.luma_offset;
            const float cb = second * scale.chroma_gain + scale.chroma_offset;
            const float cr = third * scale.chroma_gain + scale.chroma_offset;
            r = luma + to_red * cr;
            g = luma - blue_to_green * cb - red_to_green * cr;
            b = luma + to_blue * cb;
        } else if (kind == PictureLayout::Kind::rgb) {
            r = first * scale.luma_gain + scale.luma_offset;
            g = second * scale.luma_gain + scale.luma_offset;
            b = third * scale.luma_gain + scale.luma_offset;
        } else {
            r = first * scale.luma_gain + scale.luma_offset;
            g = r;
            b = r;
        }
    }

    // A row of blocks' code values to coded R'G'B'; the second and third components' samples
    // each serve 2^repeat blocks.
    void to_rgb_row(const float* first, const float* second, const float* third, int repeat,
                    int count, float* __restrict r, float* __restrict g,
                    float* __restrict b) const {
        switch (kind) {
            case PictureLayout::Kind::ycbcr:
                for (int x = 0; x < count; ++x) {
                    const float luma = first[x] * scale.luma_gain + scale.luma_offset;
                    const float cb = second[x >> repeat] * scale.chroma_gain + scale.chroma_offset;
                    const float cr = third[x >> repeat] * scale.chroma_gain + scale.chroma_offset;
                    r[x] = luma + to_red * cr;
                    g[x] = luma - blue_to_green * cb - red_to_green * cr;
                    b[x] = luma + to_blue * cb;
                }
                break;
            case PictureLayout::Kind::rgb:
                for (int x = 0; x < count; ++x) {
                    r[x] = first[x] * scale.luma_gain + scale.luma_offset;
                    g[x] = second[x] * scale.luma_gain + scale.luma_offset;
                    b[x] = third[x] * scale.luma_gain + scale.luma_offset;
                }
                break;
            case PictureLayout::Kind::grey:
                for (int x = 0; x < count; ++x) {
                    r[x] = first[x] * scale.luma_gain + scale.luma_offset;
                    g[x] = r[x];
                    b[x] = r[x];
                }
                break;
        }
    }
};

inline Signal signal_of(const YcbcrCoding& coding, PictureLayout::Kind kind) {
    const double kg = 1.0 - coding.kr - coding.kb;
    return {signal_scale(coding),
            static_cast<float>(2.0 * (1.0 - coding.kr)),
            static_cast<float>(2.0 * (1.0 - coding.kb)),
            static_cast<float>(2.0 * coding.kb * (1.0 - coding.kb) / kg),
            static_cast<float>(2.0 * coding.kr * (1.0 - coding.kr) / kg),
            kind};
}

template <typename Sample, typename Row>
void convert_rows(const AVFrame& picture, const PictureLayout& layout, const YcbcrCoding& coding,
                  int shift, Row& convert_row, cv::Mat& bgr) {
    const Signal signal = signal_of(coding, layout.kind);
    const int block = 1 << shift;
    const bool ycbcr = layout.kind == PictureLayout::Kind::ycbcr;
    const int components = layout.kind == PictureLayout::Kind::grey ? 1 : 3;
    // A block of chroma samples per output pixel when the blocks are larger than the chroma's
    // subsampling; otherwise one sample serves 2^(subsampling − shift) output pixels.
    const int chroma_x = ycbcr ? layout.log2_chroma_width : 0;
    const int chroma_y = ycbcr ? layout.log2_chroma_height : 0;
    const int repeat = chroma_x > shift ? chroma_x - shift : 0;
    const int width = bgr.cols;
    const int counts[3] = {width, ((width - 1) >> repeat) + 1, ((width - 1) >> repeat) + 1};
    const int block_x[3] = {block, std::max(block >> chroma_x, 1), std::max(block >> chroma_x, 1)};
    const int block_y[3] = {block, std::max(block >> chroma_y, 1), std::max(block >> chroma_y, 1)};
    const float spread_limit = BLOCK_SPREAD * static_cast<float>(1 << (layout.bit_depth - 8));
    std::vector<float> means[3], spreads[3];
    for (int c = 0; c < components; ++c) {
        means[c].resize(static_cast<std::size_t>(counts[c]));
        spreads[c].resize(static_cast<std::size_t>(counts[c]));
    }
    std::vector<float> rgb(static_cast<std::size_t>(width) * 3);
    float* red = rgb.data();
    float* green = red + width;
    float* blue = green + width;
    // The pixels of the row's detailed blocks, converted one by one.
    std::vector<int> detailed;
    std::vector<float> pixels;
    std::vector<std::uint8_t> pixel_bytes;
    const int per_block = block * block;
    for (int y = 0; y < bgr.rows; ++y) {
        std::uint8_t* out = bgr.ptr<std::uint8_t>(y);
        for (int c = 0; c < components; ++c) {
            const int row = c == 0 ? y << shift : (y << shift) >> chroma_y;
            block_means<Sample>(picture, layout.components[c], row, block_x[c], block_y[c],
                                counts[c], means[c].data(),
                                shift > 0 ? spreads[c].data() : nullptr);
        }
        signal.to_rgb_row(means[0].data(), means[1].data(), means[2].data(), repeat, width, red,
                          green, blue);
        convert_row(red, green, blue, width, out);
        detailed.clear();
        if (shift > 0) {
            for (int x = 0; x < width; ++x) {
                const int k = x >> repeat;
                const float spread =
                    components == 3
                        ? std::max(std::max(spreads[0][x], spreads[1][k]), spreads[2][k])
                        : spreads[0][x];
                if (spread > spread_limit) {
                    detailed.push_back(x);
                }
            }
        }
        if (detailed.empty()) {
            continue;
        }
        const int n = static_cast<int>(detailed.size()) * per_block;
        pixels.resize(static_cast<std::size_t>(n) * 3);
        pixel_bytes.resize(static_cast<std::size_t>(n) * 3);
        float* pr = pixels.data();
        float* pg = pr + n;
        float* pb = pg + n;
        int i = 0;
        for (const int x : detailed) {
            for (int dy = 0; dy < block; ++dy) {
                const int py = (y << shift) + dy;
                for (int dx = 0; dx < block; ++dx, ++i) {
                    const int px = (x << shift) + dx;
                    float v[3] = {0.0F, 0.0F, 0.0F};
                    for (int c = 0; c < components; ++c) {
                        const PictureLayout::Component& comp = layout.components[c];
                        const int sx = c == 0 ? px : px >> chroma_x;
                        const int sy = c == 0 ? py : py >> chroma_y;
                        v[c] = static_cast<float>(sample_at<Sample>(
                            picture.data[comp.plane] +
                                static_cast<std::ptrdiff_t>(sy) * picture.linesize[comp.plane] +
                                comp.offset,
                            comp.step, comp.shift, sx));
                    }
                    signal.to_rgb(v[0], v[1], v[2], pr[i], pg[i], pb[i]);
                }
            }
        }
        convert_row(pr, pg, pb, n, pixel_bytes.data());
        i = 0;
        for (const int x : detailed) {
            int sums[3] = {0, 0, 0};
            for (int p = 0; p < per_block; ++p, ++i) {
                for (int c = 0; c < 3; ++c) {
                    sums[c] += pixel_bytes[static_cast<std::size_t>(i) * 3 + c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                out[3 * x + c] = static_cast<std::uint8_t>((sums[c] + per_block / 2) / per_block);
            }
        }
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
