#include <algorithm>

#include "core/picture/frame_converter.h"
#include "core/picture/full_picture.h"
#include "core/picture/picture_layout.h"
#include "core/picture/stream_peak.h"
#include "core/picture/tone_map_kernel.h"
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {

namespace {

constexpr int RANGE_LIMITED = 1;

// HDR pictures to SDR BT.709 (tone_map_kernel.h), every pixel converted at the picture's own
// size, so that the scan averages SDR values into its thumbnails as it does an SDR picture's.
// Averaging coded HDR values first would not be averaging colours: a PQ-coded block of black and
// white averages far darker than the same block's SDR pixels, and fine detail in saturated
// colours darkened whole wedges by up to 25 levels.
class ToneMapConverter final : public FrameConverter {
public:
    explicit ToneMapConverter(const StreamColor& color)
        : _color(color), _kernel(color, stream_peak(color)) {}

    void convert(const AVFrame& picture, cv::Mat& bgr) override {
        const PictureLayout layout = layout_of(picture);
        YcbcrCoding coding = coding_of(_color, layout.full_range_format);
        coding.bit_depth = layout.bit_depth;
        if (layout.kind == PictureLayout::Kind::rgb) {
            // R'G'B' needs no matrix; its samples use the full range unless tagged otherwise.
            coding.full_range = _color.range != RANGE_LIMITED;
        }
        convert_every_pixel(
            picture, layout, coding,
            [this](float r, float g, float b, std::uint8_t* out) { _kernel.to_bgr(r, g, b, out); },
            bgr);
    }

private:
    StreamColor _color;
    ToneMapKernel _kernel;
};

}  // namespace

std::unique_ptr<FrameConverter> make_tone_map_converter(const StreamColor& color,
                                                        int thumbnail_side) {
    static_cast<void>(thumbnail_side);
    return std::make_unique<ToneMapConverter>(color);
}

}  // namespace tondoreel
