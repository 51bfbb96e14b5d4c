/*
 * Shrinks a decoded picture's components to one common size as floats of its code values. The
 * pixel format is checked first; then each plane is wrapped in a cv::Mat without copying, halved
 * while it is large, and brought to the exact size by one last resize. Planar R'G'B', grey, planar
 * and semi-planar Y'CbCr part ways after the checks but use the same shrinking, so later colour
 * work finds three matrices of equal size whatever the source.
 */
#include "core/picture/shrunk_picture.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/picture/unsupported_pixel_format.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace tondoreel {

namespace {

constexpr int OVERSIZE = 8;  // the shrunk picture's side, in thumbnail sides (see the header)

constexpr auto UNREAD_FLAGS = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                              AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_FLOAT;

std::string format_name(int format) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name != nullptr ? name : "unknown (" + std::to_string(format) + ")";
}

// Planar R'G'B' (gbrp, gbrp10le, …): one plane per component, each sample on its own.
bool is_planar_rgb(const AVPixFmtDescriptor& d) {
    constexpr auto flags = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PLANAR;
    // UNREAD_FLAGS contains the RGB flag, which this test has just required, so it is masked out
    // before the other flags are refused.
    if ((d.flags & flags) != flags || d.nb_components < 3 || d.comp[0].depth < 8 ||
        d.comp[0].depth > 16 || (d.flags & (UNREAD_FLAGS & ~AV_PIX_FMT_FLAG_RGB)) != 0) {
        return false;
    }
    const int bytes = d.comp[0].depth > 8 ? 2 : 1;
    for (int i = 0; i < 3; ++i) {
        if (d.comp[i].depth != d.comp[0].depth || d.comp[i].step != bytes ||
            d.comp[i].offset != 0) {
            return false;
        }
    }
    return true;
}

// Returns the descriptor of a format that shrink_picture can read and throws for the rest. Planar
// R'G'B' is tried first because the RGB flag is among those refused below. The reference points
// into libavutil's static table, so it stays valid after the picture is gone.
const AVPixFmtDescriptor& readable_descriptor(const AVFrame& picture) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    if (d != nullptr && is_planar_rgb(*d)) {
        return *d;
    }
    const bool grey = d != nullptr && d->nb_components == 1;
    if (d == nullptr || (d->flags & UNREAD_FLAGS) != 0 || (d->nb_components < 3 && !grey) ||
        d->comp[0].depth < 8 || d->comp[0].depth > 16) {
        throw UnsupportedPixelFormat(format_name(picture.format));
    }
    const int bytes = d->comp[0].depth > 8 ? 2 : 1;
    if (grey) {
        if (d->comp[0].step != bytes) {
            throw UnsupportedPixelFormat(format_name(picture.format));
        }
        return *d;
    }
    const bool planar = d->comp[1].plane != d->comp[2].plane;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor& c = d->comp[i];
        const int step = (i == 0 || planar) ? bytes : 2 * bytes;
        // Chroma sharing plane 0 with luma is refused, since shrink_picture reads plane 0 as luma
        // alone. A chroma offset is allowed in the semi-planar case, where it tells which of the
        // pair comes first.
        if (c.depth != d->comp[0].depth || c.step != step || (i == 0 && c.plane != 0) ||
            (i > 0 && c.plane == 0) || (planar && c.offset != 0)) {
            throw UnsupportedPixelFormat(format_name(picture.format));
        }
    }
    return *d;
}

// A view of the frame's own samples, with linesize as the row stride so that padding at the row
// ends is skipped. It copies nothing, so the picture must outlive it. For interleaved chroma the
// width counts pairs, not bytes.
cv::Mat plane(const AVFrame& picture, int index, int width, int height, int type) {
    return {height, width, type, picture.data[index], static_cast<size_t>(picture.linesize[index])};
}

// Area averaging by halves first: OpenCV averages 2 × 2 blocks on its fast path, while a
// fractional scale takes its general path, several times slower on a large picture. A row or
// column left over at an odd size is dropped, which moves the average by less than a pixel's
// share. The last, fractional step works on a picture at most twice the target's size.
cv::Mat shrunk_float(const cv::Mat& component, cv::Size size, int shift) {
    cv::Mat work = component;
    // Halving stops as soon as either axis would fall below the target. A 1920 × 1080 plane bound
    // for 128 × 128 goes to 960 × 540, 480 × 270 and 240 × 135, and the last resize does the rest.
    // A plane already smaller than the target skips the loop and is enlarged.
    while (work.cols / 2 >= size.width && work.rows / 2 >= size.height) {
        const cv::Mat even = work(cv::Rect(0, 0, work.cols & ~1, work.rows & ~1));
        // A new matrix for each pass: work begins as a view of the decoder's samples, which must
        // not be written to.
        cv::Mat half;
        cv::resize(even, half, cv::Size(even.cols / 2, even.rows / 2), 0, 0, cv::INTER_AREA);
        work = half;
    }
    cv::Mat small;
    cv::resize(work, small, size, 0, 0, cv::INTER_AREA);
    cv::Mat out;
    // Dividing by 2^shift undoes the padding of formats that keep their value in the high bits:
    // p010le has a shift of 6, so a stored 32768 becomes the 10-bit code 512.
    small.convertTo(out, CV_32F, 1.0 / (1 << shift));
    return out;
}

bool is_jpeg_format(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

cv::Size shrunk_size(int width, int height, int side) {
    // The axes are limited separately, so the aspect ratio is not kept: with a side of 16, 1920 ×
    // 1080 gives 128 × 128 and 100 × 10 gives 100 × 16.
    const int most = OVERSIZE * side;
    return {std::max(side, std::min(width, most)), std::max(side, std::min(height, most))};
}

ShrunkPicture shrink_picture(const AVFrame& picture, int side) {
    const AVPixFmtDescriptor& d = readable_descriptor(picture);
    // The format check looks at the descriptor alone, so a picture without samples gets this far
    // and has to be stopped before it is wrapped and resized.
    if (picture.width <= 0 || picture.height <= 0 || picture.data[0] == nullptr) {
        throw UnsupportedPixelFormat(format_name(picture.format) + " (an empty picture)");
    }
    const cv::Size size = shrunk_size(picture.width, picture.height, side);
    const int depth = d.comp[0].depth;
    const bool wide = depth > 8;
    // Rounded up, as subsampled planes are stored: a 4:2:0 picture 1921 pixels wide has 961 chroma
    // samples to a row.
    const int chroma_width = AV_CEIL_RSHIFT(picture.width, d.log2_chroma_w);
    const int chroma_height = AV_CEIL_RSHIFT(picture.height, d.log2_chroma_h);

    ShrunkPicture out;
    out.bit_depth = depth;
    out.full_range_format = is_jpeg_format(picture.format);
    if (is_planar_rgb(d)) {
        out.rgb = true;
        const int type = wide ? CV_16UC1 : CV_8UC1;
        // R', G' and B' take the places of Y', Cb and Cr in that order. The plane comes from the
        // descriptor, because the planes themselves are stored as G', B', R'.
        cv::Mat* components[3] = {&out.y, &out.cb, &out.cr};
        for (int i = 0; i < 3; ++i) {
            *components[i] =
                shrunk_float(plane(picture, d.comp[i].plane, picture.width, picture.height, type),
                             size, d.comp[i].shift);
        }
        return out;
    }
    out.y =
        shrunk_float(plane(picture, 0, picture.width, picture.height, wide ? CV_16UC1 : CV_8UC1),
                     size, d.comp[0].shift);
    if (d.nb_components == 1) {
        // A grey picture (gray, gray10le, …) is luma alone: its chroma sits at the middle.
        const double middle = static_cast<double>(1 << (depth - 1));
        // The neutral code is 128 for 8 bits and 512 for 10.
        out.cb = cv::Mat(size, CV_32F, cv::Scalar(middle));
        out.cr = cv::Mat(size, CV_32F, cv::Scalar(middle));
        return out;
    }
    // Chroma is brought to the luma's size whatever its subsampling, so the three matrices can be
    // read pixel by pixel together.
    if (d.comp[1].plane != d.comp[2].plane) {
        const int type = wide ? CV_16UC1 : CV_8UC1;
        out.cb = shrunk_float(plane(picture, d.comp[1].plane, chroma_width, chroma_height, type),
                              size, d.comp[1].shift);
        out.cr = shrunk_float(plane(picture, d.comp[2].plane, chroma_width, chroma_height, type),
                              size, d.comp[2].shift);
        return out;
    }
    // Semi-planar: both chroma components interleaved in one plane, shrunk together.
    const cv::Mat pairs = shrunk_float(
        plane(picture, d.comp[1].plane, chroma_width, chroma_height, wide ? CV_16UC2 : CV_8UC2),
        size, d.comp[1].shift);
    std::vector<cv::Mat> halves;
    cv::split(pairs, halves);
    // nv12 stores Cb first and nv21 Cr first; the byte offsets tell them apart.
    const bool cb_first = d.comp[1].offset < d.comp[2].offset;
    out.cb = halves[cb_first ? 0 : 1];
    out.cr = halves[cb_first ? 1 : 0];
    return out;
}

}  // namespace tondoreel
