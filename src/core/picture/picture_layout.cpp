/*
 * Turns libavutil's description of a pixel format into a PictureLayout, or throws
 * UnsupportedPixelFormat. The format as a whole is judged first, then the placement of its
 * components, and last the picture's own size and plane pointers.
 */
#include "core/picture/picture_layout.h"

#include <string>

#include "core/picture/unsupported_pixel_format.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace tondoreel {

namespace {

// One of these flags is enough to refuse a format: a layout describes little-endian integer
// samples, a whole number of bytes apart, in planes that can be read directly.
constexpr auto UNREAD_FLAGS = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                              AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT;

std::string format_name(int format) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name != nullptr ? name : "unknown (" + std::to_string(format) + ")";
}

// These formats say full range by the format itself, apart from the frame's range tag.
bool is_jpeg_format(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
           format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

PictureLayout layout_of(const AVFrame& picture) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    const auto unread = [&] { return UnsupportedPixelFormat(format_name(picture.format)); };
    if (d == nullptr || (d->flags & UNREAD_FLAGS) != 0 || d->comp[0].depth < 8 ||
        d->comp[0].depth > 16) {
        throw unread();
    }
    const bool rgb = (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const bool grey = !rgb && d->nb_components == 1;
    if ((rgb && (d->flags & AV_PIX_FMT_FLAG_PLANAR) == 0) || (!grey && d->nb_components < 3)) {
        throw unread();  // packed RGB (rgb24, bgr0, …) is left to the plain reading
    }
    PictureLayout layout;
    layout.kind = rgb ? PictureLayout::Kind::rgb
                      : (grey ? PictureLayout::Kind::grey : PictureLayout::Kind::ycbcr);
    layout.bit_depth = d->comp[0].depth;
    layout.full_range_format = is_jpeg_format(picture.format);
    const int bytes = layout.wide() ? 2 : 1;
    const int count = grey ? 1 : 3;
    const bool planar = grey || d->comp[1].plane != d->comp[2].plane;
    for (int i = 0; i < count; ++i) {
        const AVComponentDescriptor& c = d->comp[i];
        // Semi-planar Cb and Cr alternate in one plane, so their samples lie two samples apart:
        // p010le has a luma step of 2 bytes and a chroma step of 4.
        const int step = (i == 0 || planar) ? bytes : 2 * bytes;
        // Luma must have plane 0 to itself. Planar R'G'B' is exempt, since gbrp and its kin keep
        // G' in plane 0 and R' in plane 2.
        if (c.depth != layout.bit_depth || c.step != step || (planar && c.offset != 0) ||
            (!rgb && (i == 0) != (c.plane == 0))) {
            throw unread();
        }
        layout.components[i] = {c.plane, c.step, c.offset, c.shift};
    }
    if (!rgb) {
        layout.log2_chroma_width = d->log2_chroma_w;
        layout.log2_chroma_height = d->log2_chroma_h;
    }
    if (picture.width <= 0 || picture.height <= 0) {
        throw UnsupportedPixelFormat(format_name(picture.format) + " (an empty picture)");
    }
    for (int i = 0; i < count; ++i) {
        if (picture.data[layout.components[i].plane] == nullptr) {
            throw UnsupportedPixelFormat(format_name(picture.format) + " (an empty picture)");
        }
    }
    return layout;
}

}  // namespace tondoreel
