// The tone-mapping and shown-colour converters, on pictures we fill ourselves and on pictures
// that real encoders made and libavcodec decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/picture/frame_converter.h"
#include "core/picture/full_picture.h"
#include "core/picture/shrunk_picture.h"
#include "core/picture/transfer_curves.h"
#include "core/picture/unsupported_pixel_format.h"
#include "decoded_pictures.h"
#include "ffmpeg_fixtures.h"
#include "hdr_clips.h"
#include "temp_dir.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace tondoreel {
namespace {

using testing::decode_pictures;
using testing::make_picture;

constexpr int SIDE = 16;

// Fills every sample of component `index` of `picture` with `value` (a code value in the
// format's bit depth), wherever the format keeps that component.
void fill_component(AVFrame& picture, int index, int value) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    const AVComponentDescriptor& c = d->comp[index];
    const int width = index == 0 ? picture.width : AV_CEIL_RSHIFT(picture.width, d->log2_chroma_w);
    const int height =
        index == 0 ? picture.height : AV_CEIL_RSHIFT(picture.height, d->log2_chroma_h);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* line =
            picture.data[c.plane] + static_cast<std::ptrdiff_t>(row) * picture.linesize[c.plane];
        for (int col = 0; col < width; ++col) {
            std::uint8_t* at = line + static_cast<std::ptrdiff_t>(col) * c.step + c.offset;
            const unsigned stored = static_cast<unsigned>(value) << c.shift;
            if (c.depth > 8) {
                at[0] = static_cast<std::uint8_t>(stored & 0xff);
                at[1] = static_cast<std::uint8_t>(stored >> 8);
            } else {
                at[0] = static_cast<std::uint8_t>(stored);
            }
        }
    }
}

testing::FramePtr flat_picture(AVPixelFormat format, int width, int height, int y, int cb, int cr) {
    testing::FramePtr picture = make_picture(format, width, height);
    fill_component(*picture, 0, y);
    fill_component(*picture, 1, cb);
    fill_component(*picture, 2, cr);
    return picture;
}

cv::Vec3b centre_bgr(FrameConverter& converter, const AVFrame& picture) {
    cv::Mat bgr;
    converter.convert(picture, bgr);
    EXPECT_EQ(bgr.type(), CV_8UC3);
    EXPECT_GE(bgr.cols, SIDE);
    EXPECT_GE(bgr.rows, SIDE);
    return bgr.at<cv::Vec3b>(bgr.rows / 2, bgr.cols / 2);
}

int farthest(cv::Vec3b bgr, int r, int g, int b) {
    return std::max({std::abs(bgr[2] - r), std::abs(bgr[1] - g), std::abs(bgr[0] - b)});
}

StreamColor stream(int transfer, int primaries, int matrix, int range, int width, int height) {
    StreamColor c;
    c.transfer = transfer;
    c.primaries = primaries;
    c.matrix = matrix;
    c.range = range;
    c.width = width;
    c.height = height;
    return c;
}

struct FormatCase {
    AVPixelFormat format;
    int depth;
};

const FormatCase FORMATS[] = {
    {AV_PIX_FMT_YUV420P, 8},      {AV_PIX_FMT_YUVJ420P, 8},     {AV_PIX_FMT_YUV422P, 8},
    {AV_PIX_FMT_YUV444P, 8},      {AV_PIX_FMT_NV12, 8},         {AV_PIX_FMT_YUV420P10LE, 10},
    {AV_PIX_FMT_YUV422P10LE, 10}, {AV_PIX_FMT_YUV444P10LE, 10}, {AV_PIX_FMT_P010LE, 10},
    {AV_PIX_FMT_YUV420P12LE, 12},
};

// BT.709 orange (255, 165, 0) in each format's own depth and range: every layout of the
// planes reads as the same colour.
TEST(ShownColorConverter, ReadsEveryPixelFormatAlike) {
    for (const FormatCase& f : FORMATS) {
        SCOPED_TRACE(av_get_pix_fmt_name(f.format));
        const bool full = f.format == AV_PIX_FMT_YUVJ420P;
        const double scale = 1 << (f.depth - 8);
        const double r = 1.0, g = 165.0 / 255.0, b = 0.0;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double cb = (b - y) / 1.8556, cr = (r - y) / 1.5748;
        const double top = (1 << f.depth) - 1;
        const int yc = static_cast<int>(std::lround(full ? y * top : (16 + 219 * y) * scale));
        const int cbc =
            static_cast<int>(std::lround(full ? 128 * scale + cb * top : (128 + 224 * cb) * scale));
        const int crc =
            static_cast<int>(std::lround(full ? 128 * scale + cr * top : (128 + 224 * cr) * scale));
        const auto picture = flat_picture(f.format, 1280, 720, yc, cbc, crc);
        const auto converter = make_shown_color_converter(stream(1, 1, 1, 0, 1280, 720), SIDE);
        EXPECT_LE(farthest(centre_bgr(*converter, *picture), 255, 165, 0), 1);
    }
}

// Grey pictures are luma alone, in either reading.
TEST(FrameConverters, GreyPicturesReadAsGrey) {
    for (const AVPixelFormat format : {AV_PIX_FMT_GRAY8, AV_PIX_FMT_GRAY10LE}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        const int scale = format == AV_PIX_FMT_GRAY8 ? 1 : 4;
        auto picture = make_picture(format, 64, 36);
        fill_component(*picture, 0, (16 + 219 / 2) * scale);
        const auto shown = make_shown_color_converter(stream(1, 1, 1, 1, 64, 36), SIDE);
        EXPECT_LE(farthest(centre_bgr(*shown, *picture), 128, 128, 128), 1);
        fill_component(*picture, 0, (16 + 219 * 58 / 100) * scale);
        const auto mapped = make_tone_map_converter(stream(16, 9, 9, 1, 64, 36), SIDE);
        EXPECT_LE(farthest(centre_bgr(*mapped, *picture), 230, 230, 230), 4);
    }
}

// The shown colours are worked out on a picture shrunk first; the tone mapping converts every
// pixel of pictures up to 720 × 576, of larger ones blocks of 2 × 2 (1080p) or 4 × 4 (4K), and
// the scan averages its SDR values.
TEST(FrameConverters, ShownShrinksFirstToneMappedConvertsPixels) {
    const auto picture = flat_picture(AV_PIX_FMT_YUV420P10LE, 3840, 2160, 502, 512, 512);
    cv::Mat bgr;
    make_shown_color_converter(stream(16, 9, 9, 1, 3840, 2160), SIDE)->convert(*picture, bgr);
    EXPECT_EQ(bgr.size(), cv::Size(8 * SIDE, 8 * SIDE));
    make_tone_map_converter(stream(16, 9, 9, 1, 3840, 2160), SIDE)->convert(*picture, bgr);
    EXPECT_EQ(bgr.size(), cv::Size(960, 540));
    for (const auto& [size, shift] :
         {std::pair{cv::Size(720, 576), 0}, std::pair{cv::Size(1280, 720), 1},
          std::pair{cv::Size(1920, 1080), 1}, std::pair{cv::Size(3840, 2160), 2},
          std::pair{cv::Size(7680, 4320), 3}, std::pair{cv::Size(16, 100000), 0}}) {
        EXPECT_EQ(block_shift(size.width, size.height, SIDE), shift) << size;
    }
    // A picture smaller than that keeps its size, and one smaller than the thumbnail grows to it.
    EXPECT_EQ(shrunk_size(64, 36, SIDE), cv::Size(64, 36));
    EXPECT_EQ(shrunk_size(8, 4000, SIDE), cv::Size(SIDE, 8 * SIDE));
}

TEST(FrameConverters, UnknownPixelFormatsAreNamed) {
    const StreamColor hdr = stream(16, 9, 9, 1, 64, 36);
    for (const AVPixelFormat format :
         {AV_PIX_FMT_RGB24, AV_PIX_FMT_YUV420P10BE, AV_PIX_FMT_PAL8, AV_PIX_FMT_GBRPF32LE}) {
        const auto picture = make_picture(format, 64, 36);
        const std::string name = av_get_pix_fmt_name(format);
        for (const auto& converter :
             {make_tone_map_converter(hdr, SIDE), make_shown_color_converter(hdr, SIDE)}) {
            cv::Mat bgr;
            try {
                converter->convert(*picture, bgr);
                ADD_FAILURE() << name << " was converted";
            } catch (const UnsupportedPixelFormat& e) {
                EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            }
        }
    }
}

// Planar R'G'B' needs no matrix: BT.709 orange in gbrp and gbrp10le, full range as untagged
// R'G'B' is, and limited when tagged so, reads as orange when shown.
TEST(ShownColorConverter, ReadsPlanarRgb) {
    struct Case {
        AVPixelFormat format;
        int range;  // AVColorRange
    };
    for (const Case c :
         {Case{AV_PIX_FMT_GBRP, 0}, Case{AV_PIX_FMT_GBRP10LE, 2}, Case{AV_PIX_FMT_GBRP10LE, 1}}) {
        SCOPED_TRACE(::testing::Message() << av_get_pix_fmt_name(c.format) << " " << c.range);
        const bool wide = c.format == AV_PIX_FMT_GBRP10LE;
        const double scale = wide ? 4.0 : 1.0;
        const auto code = [&](double v) {
            return static_cast<int>(
                std::lround(c.range == 1 ? (16 + 219 * v) * scale : v * (wide ? 1023 : 255)));
        };
        auto picture = make_picture(c.format, 1280, 720);
        fill_component(*picture, 0, code(1.0));
        fill_component(*picture, 1, code(165.0 / 255.0));
        fill_component(*picture, 2, code(0.0));
        const auto converter =
            make_shown_color_converter(stream(1, 1, 0, c.range, 1280, 720), SIDE);
        EXPECT_LE(farthest(centre_bgr(*converter, *picture), 255, 165, 0), 1);
    }
}

struct GreyCase {
    const char* name;
    int transfer;
    int code;  // 10-bit limited-range luma of a neutral grey
    int sdr;   // the SDR value it must read as
    int tolerance;
};

// BT.2408's signal levels: the 18 % grey card (PQ 38 %, HLG 38 %, 26 cd/m²) is below the knee,
// SDR's 18 % grey, (26/203)^(1/2.4) of full scale; HDR reference white (PQ 58 %, HLG 75 %) is
// compressed with the highlights above it, from a peak of 1000 cd/m² to 230 (159 cd/m²).
TEST(ToneMapConverter, ReferenceLevelsLandOnTheirSdrValues) {
    const GreyCase cases[] = {
        {"PQ reference white", 16, 64 + 876 * 58 / 100, 230, 3},
        {"HLG reference white", 18, 64 + 876 * 75 / 100, 230, 3},
        {"PQ grey card", 16, 64 + 876 * 38 / 100, 108, 4},
        {"HLG grey card", 18, 64 + 876 * 38 / 100, 108, 6},
        {"black", 16, 64, 0, 0},
    };
    for (const GreyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_P010LE}) {
            const auto picture = flat_picture(format, 1920, 1080, c.code, 512, 512);
            const auto converter =
                make_tone_map_converter(stream(c.transfer, 9, 9, 1, 1920, 1080), SIDE);
            const cv::Vec3b bgr = centre_bgr(*converter, *picture);
            EXPECT_LE(farthest(bgr, c.sdr, c.sdr, c.sdr), c.tolerance)
                << int(bgr[2]) << "," << int(bgr[1]) << "," << int(bgr[0]);
        }
    }
}

// Light far above reference white is a highlight: it reads as white, not as a colour cast, and
// the brightest code the stream can hold gives no fault.
TEST(ToneMapConverter, HighlightsAndExtremeCodesStayInRange) {
    const auto converter = make_tone_map_converter(stream(16, 9, 9, 1, 64, 36), SIDE);
    for (const int y : {0, 64, 940, 1023}) {
        for (const int c : {0, 512, 1023}) {
            const auto picture = flat_picture(AV_PIX_FMT_YUV420P10LE, 64, 36, y, c, 1023 - c);
            cv::Mat bgr;
            converter->convert(*picture, bgr);
            EXPECT_EQ(bgr.size(), cv::Size(64, 36));
        }
    }
    const auto white = flat_picture(AV_PIX_FMT_YUV420P10LE, 64, 36, 940, 512, 512);
    EXPECT_EQ(centre_bgr(*converter, *white), cv::Vec3b(255, 255, 255));
}

// A stream tagged HDR whose pictures are 8-bit is read at the pictures' own depth.
TEST(ToneMapConverter, EightBitPicturesOfAnHdrStream) {
    const auto picture = flat_picture(AV_PIX_FMT_YUV420P, 64, 36, 16 + 219 * 58 / 100, 128, 128);
    StreamColor color = stream(16, 9, 9, 1, 64, 36);
    color.bit_depth = 10;  // what the tags claimed
    const cv::Vec3b bgr = centre_bgr(*make_tone_map_converter(color, SIDE), *picture);
    EXPECT_LE(farthest(bgr, 230, 230, 230), 4);
}

// A picture of PQ light in BT.2020, each component `nits` cd/m², in 10-bit limited Y'CbCr.
testing::FramePtr pq_picture(AVPixelFormat format, double r, double g, double b) {
    const double pr = light_to_pq(r), pg = light_to_pq(g), pb = light_to_pq(b);
    const double y = 0.2627 * pr + 0.6780 * pg + 0.0593 * pb;
    const auto code = [](double v) { return static_cast<int>(std::lround(v)); };
    return flat_picture(format, 64, 36, code(64 + 876 * y), code(512 + 896 * (pb - y) / 1.8814),
                        code(512 + 896 * (pr - y) / 1.4746));
}

cv::Vec3b pq_colour(FrameConverter& converter, double r, double g, double b) {
    return centre_bgr(converter, *pq_picture(AV_PIX_FMT_YUV420P10LE, r, g, b));
}

StreamColor pq_stream(std::optional<double> peak) {
    StreamColor color = stream(16, 9, 9, 1, 64, 36);
    color.mastering_peak = peak;
    return color;
}

// A block holding detail gets the mean of its pixels' SDR values, at 720p (blocks of 2 × 2) and
// at 4K (4 × 4): a checkerboard of single pixels, black and a bright saturated colour, reads as
// the mean of the two colours read flat, not as the far darker colour of its mean code values;
// a smooth picture reads as its colour.
TEST(ToneMapConverter, DetailedBlocksAverageTheirPixelsSdrValues) {
    const double r = light_to_pq(600.0), g = light_to_pq(150.0), b = light_to_pq(40.0);
    const double y = 0.2627 * r + 0.6780 * g + 0.0593 * b;
    const int colour[3] = {static_cast<int>(std::lround(64 + 876 * y)),
                           static_cast<int>(std::lround(512 + 896 * (b - y) / 1.8814)),
                           static_cast<int>(std::lround(512 + 896 * (r - y) / 1.4746))};
    const int black[3] = {64, 512, 512};
    for (const cv::Size size : {cv::Size(1280, 720), cv::Size(3840, 2160)}) {
        SCOPED_TRACE(size);
        const StreamColor color = stream(16, 9, 9, 1, size.width, size.height);
        const auto converter = make_tone_map_converter(color, SIDE);
        const auto flat_colour =
            centre_bgr(*converter, *flat_picture(AV_PIX_FMT_YUV444P10LE, size.width, size.height,
                                                 colour[0], colour[1], colour[2]));
        const auto flat_black =
            centre_bgr(*converter, *flat_picture(AV_PIX_FMT_YUV444P10LE, size.width, size.height,
                                                 black[0], black[1], black[2]));
        auto checker = make_picture(AV_PIX_FMT_YUV444P10LE, size.width, size.height);
        for (int c = 0; c < 3; ++c) {
            for (int row = 0; row < size.height; ++row) {
                auto* line = reinterpret_cast<std::uint16_t*>(
                    checker->data[c] + static_cast<std::ptrdiff_t>(row) * checker->linesize[c]);
                for (int col = 0; col < size.width; ++col) {
                    line[col] = static_cast<std::uint16_t>((row + col) % 2 ? colour[c] : black[c]);
                }
            }
        }
        const cv::Vec3b mixed = centre_bgr(*converter, *checker);
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(2 * mixed[c] - flat_colour[c] - flat_black[c]), 2) << c;
        }
        EXPECT_GT(int(flat_colour[2]), 200);  // bright enough for the mean of codes to be far off
    }
}

// Highlights are compressed, not clipped: greys from 100 to 4000 cd/m² stay at least 3 levels
// apart and land where the player's static BT.2390 rendering puts them (greys of 203, 400, 1000
// and 4000 cd/m² at 199, 222, 243 and 255 when it takes the peak as 10,000 cd/m²).
TEST(ToneMapConverter, HighlightStepsStayApartAndInOrder) {
    struct Ladder {
        double peak;
        int levels[5];  // 100, 203, 400, 1000, 4000 cd/m²
    };
    for (const Ladder& ladder :
         {Ladder{10000.0, {169, 199, 222, 243, 255}}, Ladder{4000.0, {178, 210, 233, 250, 255}}}) {
        SCOPED_TRACE(ladder.peak);
        const auto converter = make_tone_map_converter(pq_stream(ladder.peak), SIDE);
        int previous = -3;
        int step = 0;
        for (const double nits : {100.0, 203.0, 400.0, 1000.0, 4000.0}) {
            const cv::Vec3b grey = pq_colour(*converter, nits, nits, nits);
            EXPECT_LE(farthest(grey, ladder.levels[step], ladder.levels[step], ladder.levels[step]),
                      2)
                << nits << ": " << int(grey[2]);
            EXPECT_GE(grey[1] - previous, 3) << nits;
            previous = grey[1];
            ++step;
        }
    }
}

// Coloured highlights keep their order and their hue, and whiten as they brighten: orange
// (candle flames) and skin from reference white to 10,000 cd/m², each component at least as
// bright as the step below, the brightest step near white.
TEST(ToneMapConverter, ColouredHighlightsWhitenInOrder) {
    const auto converter = make_tone_map_converter(pq_stream(10000.0), SIDE);
    struct Hue {
        const char* name;
        double g, b;  // share of red
    };
    for (const Hue hue : {Hue{"orange", 0.4, 0.1}, Hue{"skin", 0.7, 0.55}}) {
        SCOPED_TRACE(hue.name);
        cv::Vec3b previous = pq_colour(*converter, 203.0, 203.0 * hue.g, 203.0 * hue.b);
        const cv::Vec3b first = previous;
        for (double nits = 203.0 * 1.5; nits <= 10000.0; nits *= 1.5) {
            const cv::Vec3b c = pq_colour(*converter, nits, nits * hue.g, nits * hue.b);
            EXPECT_GT(int(c[0]) + c[1] + c[2], int(previous[0]) + previous[1] + previous[2])
                << nits;
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(c[k], previous[k]) << nits << " " << k;
            }
            EXPECT_GE(c[2], c[1]);  // red, then green, then blue, as the light has them
            EXPECT_GE(c[1], c[0]);
            previous = c;
        }
        EXPECT_GT(previous[0] - first[0], 60);  // the blue of the brightest has risen: whiter
    }
}

// Brightness tags that cannot be true (a peak or MaxCLL of 1 cd/m², a mastering black above its
// peak) are left out: the pictures read exactly as those of an untagged stream.
TEST(ToneMapConverter, BrightnessTagsThatCannotBeTrueAreIgnored) {
    const auto untagged = make_tone_map_converter(pq_stream(std::nullopt), SIDE);
    StreamColor absurd_light = pq_stream(1.0);
    absurd_light.mastering_black = 0.0001;
    absurd_light.max_content_light = 1.0;
    StreamColor absurd_black = pq_stream(1000.0);
    absurd_black.mastering_black = 4000.0;
    absurd_black.max_content_light = 1.0;
    for (const StreamColor& color : {absurd_light, absurd_black}) {
        const auto tagged = make_tone_map_converter(color, SIDE);
        for (const double nits : {5.0, 60.0, 203.0, 600.0, 4000.0}) {
            SCOPED_TRACE(nits);
            EXPECT_EQ(pq_colour(*tagged, nits, nits * 0.5, nits * 0.2),
                      pq_colour(*untagged, nits, nits * 0.5, nits * 0.2));
        }
    }
}

// Planar R'G'B' (gbrp10le, gbrp) needs no matrix: it reads as the same light in Y'CbCr does.
TEST(ToneMapConverter, ReadsPlanarRgb) {
    for (const AVPixelFormat format : {AV_PIX_FMT_GBRP10LE, AV_PIX_FMT_GBRP}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        const int top = format == AV_PIX_FMT_GBRP ? 255 : 1023;
        StreamColor color = stream(16, 9, 0, 0, 64, 36);
        const auto converter = make_tone_map_converter(color, SIDE);
        const auto ycbcr = make_tone_map_converter(stream(16, 9, 9, 1, 64, 36), SIDE);
        for (const double nits : {10.0, 100.0, 400.0}) {
            auto picture = make_picture(format, 64, 36);
            const double r = light_to_pq(nits), g = light_to_pq(nits * 0.6),
                         b = light_to_pq(nits * 0.3);
            const auto code = [&](double v) { return static_cast<int>(std::lround(v * top)); };
            fill_component(*picture, 0, code(r));
            fill_component(*picture, 1, code(g));
            fill_component(*picture, 2, code(b));
            const cv::Vec3b got = centre_bgr(*converter, *picture);
            const cv::Vec3b want = pq_colour(*ycbcr, nits, nits * 0.6, nits * 0.3);
            EXPECT_LE(farthest(got, want[2], want[1], want[0]), top == 255 ? 3 : 1) << nits;
        }
    }
}

}  // namespace
}  // namespace tondoreel

namespace tondoreel {
namespace {

// The mean colour of each frame's thumbnail, as the scan shrinks it, frame by frame.
std::vector<cv::Vec3d> thumbnail_means_plain(const std::filesystem::path& path) {
    cv::VideoCapture capture(path.string());
    std::vector<cv::Vec3d> means;
    cv::Mat frame;
    while (capture.read(frame)) {
        cv::Mat small;
        cv::resize(frame, small, cv::Size(SIDE, SIDE), 0, 0, cv::INTER_AREA);
        const cv::Scalar m = cv::mean(small);
        means.emplace_back(m[0], m[1], m[2]);
    }
    return means;
}

std::vector<cv::Vec3d> thumbnail_means_tone_mapped(const std::filesystem::path& path,
                                                   const StreamColor& color) {
    const auto converter = make_tone_map_converter(color, SIDE);
    std::vector<cv::Vec3d> means;
    for (const auto& picture : decode_pictures(path, 1000)) {
        cv::Mat bgr;
        converter->convert(*picture, bgr);
        cv::Mat small;
        cv::resize(bgr, small, cv::Size(SIDE, SIDE), 0, 0, cv::INTER_AREA);
        const cv::Scalar m = cv::mean(small);
        means.emplace_back(m[0], m[1], m[2]);
    }
    return means;
}

class HdrRenditions : public ::testing::TestWithParam<testing::Rendition> {};

// Frame by frame, the tone-mapped thumbnails of an HDR rendition come back to the master's:
// the median frame within 4 levels in its farthest channel, every frame within 10.
TEST_P(HdrRenditions, ThumbnailsComeBackToTheMaster) {
    const testing::TempDir dir;
    const auto master = dir.path() / "master.mp4";
    if (!testing::make_sdr_master(master)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const testing::Rendition& r = GetParam();
    const auto hdr = testing::rendition_path(dir.path(), r);
    testing::make_hdr_rendition(master, hdr, r);
    StreamColor color = stream(r.curve == testing::HdrCurve::pq ? 16 : 18, 9, 9, 1, 320, 180);
    if (r.mastering_metadata) {
        color.mastering_peak = 1000.0;
        color.max_content_light = 1000.0;
    }
    const auto expected = thumbnail_means_plain(master);
    const auto got = thumbnail_means_tone_mapped(hdr, color);
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_FALSE(got.empty());
    std::vector<double> distances;
    for (std::size_t i = 0; i < got.size(); ++i) {
        double farthest = 0;
        for (int c = 0; c < 3; ++c) {
            farthest = std::max(farthest, std::abs(got[i][c] - expected[i][c]));
        }
        distances.push_back(farthest);
    }
    std::sort(distances.begin(), distances.end());
    EXPECT_LE(distances[distances.size() / 2], 4.0);
    EXPECT_LE(distances.back(), 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, HdrRenditions,
    ::testing::Values(
        testing::Rendition{"pq_hevc_mp4", testing::HdrCurve::pq, "hevc", "mp4", false},
        testing::Rendition{"pq_hevc_mkv_mastered", testing::HdrCurve::pq, "hevc", "mkv", true},
        testing::Rendition{"hlg_hevc_mkv", testing::HdrCurve::hlg, "hevc", "mkv", false},
        testing::Rendition{"hlg_hevc_mp4_mastered", testing::HdrCurve::hlg, "hevc", "mp4", true},
        testing::Rendition{"pq_vp9_mkv", testing::HdrCurve::pq, "vp9", "mkv", false},
        testing::Rendition{"hlg_av1_mkv", testing::HdrCurve::hlg, "av1", "mkv", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tondoreel
