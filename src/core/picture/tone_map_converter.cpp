#include <algorithm>

#include "core/picture/frame_converter.h"
#include "core/picture/full_picture.h"
#include "core/picture/picture_layout.h"
#include "core/picture/row_loops.h"
#include "core/picture/stream_peak.h"
#include "core/picture/tone_map_kernel.h"
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {

namespace {

constexpr int RANGE_LIMITED = 1;

TONDOREEL_ROW_LOOPS void convert_picture(const AVFrame& picture, const PictureLayout& layout,
                                         const YcbcrCoding& coding, int shift,
                                         const ToneMapKernel& kernel, cv::Mat& bgr) {
    convert_pixels(
        picture, layout, coding, shift,
        [&kernel](float* r, float* g, float* b, int count, std::uint8_t* out) {
            kernel.convert_row(r, g, b, count, out);
        },
        bgr);
}

// HDR pictures to SDR BT.709 (tone_map_kernel.h), converted pixel by pixel (or on blocks of
// 2 × 2 pixels for 1080p, 4 × 4 for 4K: full_picture.h) before anything is averaged, so that the
// scan averages SDR values into its thumbnails as it does an SDR picture's. Averaging coded HDR
// values first would not be averaging colours: a PQ-coded block of black and white averages far
// darker than the same block's SDR pixels, and fine detail in saturated colours darkened whole
// wedges by up to 25 levels when pictures were shrunk to 128 × 128 first.
class ToneMapConverter final : public FrameConverter {
public:
    ToneMapConverter(const StreamColor& color, int side)
        : _color(color), _side(std::max(side, 1)), _kernel(color, stream_peak(color)) {}

    void convert(const AVFrame& picture, cv::Mat& bgr) override {
        const PictureLayout layout = layout_of(picture);
        YcbcrCoding coding = coding_of(_color, layout.full_range_format);
        coding.bit_depth = layout.bit_depth;
        if (layout.kind == PictureLayout::Kind::rgb) {
            // R'G'B' needs no matrix; its samples use the full range unless tagged otherwise.
            coding.full_range = _color.range != RANGE_LIMITED;
        }
        convert_picture(picture, layout, coding, block_shift(picture.width, picture.height, _side),
                        _kernel, bgr);
    }

private:
    StreamColor _color;
    int _side;
    ToneMapKernel _kernel;
};

}  // namespace

std::unique_ptr<FrameConverter> make_tone_map_converter(const StreamColor& color,
                                                        int thumbnail_side) {
    return std::make_unique<ToneMapConverter>(color, thumbnail_side);
}

}  // namespace tondoreel
