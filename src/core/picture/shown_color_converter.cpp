#include <algorithm>
#include <optional>

#include "core/picture/bgr_pixels.h"
#include "core/picture/curve_table.h"
#include "core/picture/frame_converter.h"
#include "core/picture/gamut_mapping.h"
#include "core/picture/shrunk_picture.h"
#include "core/picture/transfer_curves.h"
#include "core/picture/ycbcr_coding.h"

namespace tondoreel {

namespace {

constexpr int RANGE_LIMITED = 1;

// Pictures as a player shows them on an SDR BT.709 display: Y'CbCr read with the stream's own
// matrix and range, and, for a stream in other primaries than BT.709's, the colours carried to
// BT.709 through display light. Streams in BT.709 keep their coded values.
class ShownColorConverter final : public FrameConverter {
public:
    ShownColorConverter(const StreamColor& color, int side)
        : _color(color),
          _side(std::max(side, 1)),
          _to_bt709(primaries_to_bt709(color.primaries)),
          _decode(sdr_to_light),
          _encode(light_to_sdr) {}

    void convert(const AVFrame& picture, cv::Mat& bgr) override {
        const ShrunkPicture shrunk = shrink_picture(picture, _side);
        YcbcrCoding coding = coding_of(_color, shrunk.full_range_format);
        if (shrunk.rgb) {
            // R'G'B' samples use the full range unless tagged otherwise.
            coding.full_range = _color.range != RANGE_LIMITED;
        }
        write_bgr(
            shrunk, coding, [&](const CodedRgb& coded) { return shown(coded); }, bgr);
    }

private:
    CodedRgb shown(const CodedRgb& coded) const {
        if (!_to_bt709) {
            return coded;
        }
        LinearRgb light{_decode(coded[0]), _decode(coded[1]), _decode(coded[2])};
        light = bring_into_gamut(multiply(*_to_bt709, light));
        return {_encode(light[0]), _encode(light[1]), _encode(light[2])};
    }

    StreamColor _color;
    int _side;
    std::optional<Matrix3> _to_bt709;
    CurveTable _decode;
    CurveTable _encode;
};

}  // namespace

std::unique_ptr<FrameConverter> make_shown_color_converter(const StreamColor& color,
                                                           int thumbnail_side) {
    return std::make_unique<ShownColorConverter>(color, thumbnail_side);
}

}  // namespace tondoreel
