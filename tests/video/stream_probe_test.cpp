// What the probe (and the reader, which completes it from the first picture) learns of a
// stream's colours: the tags ffmpeg and x265 wrote into generated clips, and nothing for what
// is no video.

#include "core/video/stream_probe.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/picture/frame_converter.h"
#include "core/video/libav_frame_source.h"
#include "ffmpeg_fixtures.h"
#include "temp_dir.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

const ReadingStop NEVER;

// libavutil's code points, as the probe reports them.
constexpr int UNSPECIFIED = 2;
constexpr int BT709 = 1;
constexpr int BT470BG = 5;  // the BT.601 matrix of 625-line video
constexpr int BT2020 = 9;   // primaries and (non-constant luminance) matrix
constexpr int PQ = 16;
constexpr int HLG = 18;
constexpr int LIMITED = 1;
constexpr int FULL = 2;

struct ProbeCase {
    std::string name;
    std::string file;
    std::vector<std::string> encoding;
    StreamColor expected;
};

std::ostream& operator<<(std::ostream& out, const ProbeCase& c) {
    return out << c.name;
}

std::vector<std::string> x265(const std::string& params) {
    return {"-c:v",        "libx265",      "-pix_fmt",
            "yuv420p10le", "-x265-params", "log-level=none:" + params};
}

const std::string HDR10_PARAMS =
    "colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
    "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):"
    "max-cll=1000,400:hdr10=1";

std::vector<std::string> h264(std::vector<std::string> tags) {
    std::vector<std::string> args = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    args.insert(args.end(), tags.begin(), tags.end());
    return args;
}

StreamColor color(int transfer, int primaries, int matrix, int range, int bit_depth) {
    StreamColor c;
    c.transfer = transfer;
    c.primaries = primaries;
    c.matrix = matrix;
    c.range = range;
    c.bit_depth = bit_depth;
    c.width = 128;
    c.height = 96;
    return c;
}

const ProbeCase PROBE_CASES[] = {
    {"bt709_tagged_h264_mp4", "bt709.mp4",
     h264({"-color_trc", "bt709", "-color_primaries", "bt709", "-colorspace", "bt709",
           "-color_range", "tv"}),
     color(BT709, BT709, BT709, LIMITED, 8)},
    {"full_range_bt601_h264_mkv", "full.mkv",
     h264({"-colorspace", "bt470bg", "-color_range", "pc"}),
     color(UNSPECIFIED, UNSPECIFIED, BT470BG, FULL, 8)},
    {"untagged_h264_mp4", "untagged.mp4", h264({}),
     color(UNSPECIFIED, UNSPECIFIED, UNSPECIFIED, 0, 8)},
    {"hdr10_pq_hevc_mkv", "pq.mkv", x265(HDR10_PARAMS), color(PQ, BT2020, BT2020, LIMITED, 10)},
    {"hdr10_pq_hevc_mp4", "pq.mp4", x265(HDR10_PARAMS), color(PQ, BT2020, BT2020, LIMITED, 10)},
    {"hlg_hevc_mp4", "hlg.mp4", x265("colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc"),
     color(HLG, BT2020, BT2020, LIMITED, 10)},
};

class StreamProbeTags : public ::testing::TestWithParam<ProbeCase> {
protected:
    fs::path make_clip() {
        const ProbeCase& c = GetParam();
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=128x96:r=24:d=1"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        const fs::path path = _folder / c.file;
        args.push_back(path.string());
        return run_ffmpeg(args) ? path : fs::path();
    }

    TempDir _folder;
};

void expect_tags(const StreamColor& actual, const StreamColor& expected) {
    EXPECT_EQ(actual.transfer, expected.transfer);
    EXPECT_EQ(actual.primaries, expected.primaries);
    EXPECT_EQ(actual.matrix, expected.matrix);
    EXPECT_EQ(actual.range, expected.range);
    EXPECT_EQ(actual.bit_depth, expected.bit_depth);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_FALSE(actual.dolby_vision_profile.has_value());
}

TEST_P(StreamProbeTags, ProbeReadsTheStreamsTags) {
    const fs::path path = make_clip();
    if (path.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const std::optional<StreamColor> probed = probe_stream_color(path, NEVER);
    ASSERT_TRUE(probed.has_value());
    expect_tags(*probed, GetParam().expected);
    EXPECT_EQ(probed->is_hdr(), GetParam().expected.is_hdr());
}

// The reader starts from the same tags, and its converter is made from them once the first
// picture has filled in what they leave silent: x265 writes the HDR10 metadata into the
// pictures only, where the probe, which decodes nothing, does not look.
TEST_P(StreamProbeTags, ReaderHandsItsConverterTheStreamsColour) {
    const fs::path path = make_clip();
    if (path.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    std::optional<StreamColor> seen;
    LibavFrameSource reader;
    ASSERT_TRUE(reader.open(path));
    reader.set_converters([&seen](const StreamColor& color) {
        seen = color;
        return make_plain_converter();
    });
    ASSERT_TRUE(reader.color().has_value());
    expect_tags(*reader.color(), GetParam().expected);
    EXPECT_FALSE(seen.has_value());  // no converter before the first picture
    cv::Mat frame;
    ASSERT_TRUE(reader.read(frame));
    ASSERT_TRUE(seen.has_value());
    expect_tags(*seen, GetParam().expected);
    const bool hdr10 = GetParam().encoding.back().find("max-cll") != std::string::npos;
    if (hdr10) {
        EXPECT_EQ(seen->mastering_peak, 1000.0);
        EXPECT_EQ(seen->max_content_light, 1000.0);
    } else {
        EXPECT_FALSE(seen->mastering_peak.has_value());
        EXPECT_FALSE(seen->max_content_light.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, StreamProbeTags, ::testing::ValuesIn(PROBE_CASES),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             return info.param.name;
                         });

// Tags that stand for nothing, written into a file's Colour element as any file may have them:
// the Matroska demuxer hands them on unchecked to the stream's parameters, and the decoder
// hands them on to pictures that carry no tags of their own. Each reads as no tag; loaded as
// the enum it is stored in, it would halt the sanitizer build.
struct UnknownTagsCase {
    std::string name;
    std::string file;
    std::vector<std::string> encoding;
    // The matrix the decoder gives the pictures, which fills in what the container's left
    // silent.
    int picture_matrix;
};

std::ostream& operator<<(std::ostream& out, const UnknownTagsCase& c) {
    return out << c.name;
}

constexpr std::uint16_t TRANSFER_ELEMENT = 0x55BA;
constexpr std::uint16_t PRIMARIES_ELEMENT = 0x55BB;
constexpr std::uint16_t MATRIX_ELEMENT = 0x55B1;

const UnknownTagsCase UNKNOWN_TAGS_CASES[] = {
    // Neither codec, as ffmpeg writes it, has colour tags of its own: the pictures get the
    // container's, but for VP8's matrix, which is always BT.601.
    {"vp8_webm", "unknown.webm", {"-c:v", "libvpx"}, BT470BG},
    {"mpeg4_mkv", "unknown.mkv", {"-c:v", "mpeg4"}, UNSPECIFIED},
};

class UnknownTags : public ::testing::TestWithParam<UnknownTagsCase> {
protected:
    // A clip tagged BT.709 throughout, its container's tags then made 126 (transfer), 253
    // (primaries) and 200 (matrix), none of them a code point.
    fs::path make_clip() {
        const UnknownTagsCase& c = GetParam();
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=128x96:r=24:d=1"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        fs::path path = _folder / c.file;
        for (const char* tag : {"-color_trc", "-color_primaries", "-colorspace"}) {
            args.insert(args.end(), {tag, "bt709"});
        }
        args.push_back(path.string());
        if (!run_ffmpeg(args)) {
            return {};
        }
        patch_matroska_byte(path, TRANSFER_ELEMENT, 126);
        patch_matroska_byte(path, PRIMARIES_ELEMENT, 253);
        patch_matroska_byte(path, MATRIX_ELEMENT, 200);
        return path;
    }

    TempDir _folder;
};

void expect_no_tags(const StreamColor& actual) {
    EXPECT_EQ(actual.transfer, UNSPECIFIED);
    EXPECT_EQ(actual.primaries, UNSPECIFIED);
    EXPECT_EQ(actual.matrix, UNSPECIFIED);
}

TEST_P(UnknownTags, ReadAsNoTagInTheStreamAndInItsPictures) {
    const fs::path path = make_clip();
    if (path.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const std::optional<StreamColor> probed = probe_stream_color(path, NEVER);
    ASSERT_TRUE(probed.has_value());
    expect_no_tags(*probed);

    std::optional<StreamColor> seen;
    LibavFrameSource reader;
    ASSERT_TRUE(reader.open(path));
    reader.set_converters([&seen](const StreamColor& color) {
        seen = color;
        return make_plain_converter();
    });
    ASSERT_TRUE(reader.color().has_value());
    expect_no_tags(*reader.color());
    cv::Mat frame;
    ASSERT_TRUE(reader.read(frame));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->transfer, UNSPECIFIED);
    EXPECT_EQ(seen->primaries, UNSPECIFIED);
    EXPECT_EQ(seen->matrix, GetParam().picture_matrix);
}

INSTANTIATE_TEST_SUITE_P(Files, UnknownTags, ::testing::ValuesIn(UNKNOWN_TAGS_CASES),
                         [](const ::testing::TestParamInfo<UnknownTagsCase>& info) {
                             return info.param.name;
                         });

// The same for a picture whatever its decoder: any value of its tags' bytes that stands for
// nothing, the range's too, fills in nothing; a known one still does.
TEST(StreamProbe, PictureTagsThatStandForNothingFillInNothing) {
    AVFrame* picture = av_frame_alloc();
    ASSERT_NE(picture, nullptr);
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = 64;
    picture->height = 48;
    for (const int bits : {126, 253, -1, 1 << 30}) {
        SCOPED_TRACE(bits);
        std::memcpy(&picture->color_trc, &bits, sizeof bits);
        std::memcpy(&picture->color_primaries, &bits, sizeof bits);
        std::memcpy(&picture->colorspace, &bits, sizeof bits);
        std::memcpy(&picture->color_range, &bits, sizeof bits);
        StreamColor color;
        complete_from_picture(color, *picture);
        expect_no_tags(color);
        EXPECT_EQ(color.range, 0);
    }
    // Inside the enum's span but named by none of its members: no tag either.
    const int gap = 13;
    std::memcpy(&picture->color_primaries, &gap, sizeof gap);
    picture->color_trc = AVCOL_TRC_SMPTE2084;
    StreamColor color;
    complete_from_picture(color, *picture);
    EXPECT_EQ(color.primaries, UNSPECIFIED);
    EXPECT_EQ(color.transfer, PQ);
    av_frame_free(&picture);
}

TEST(StreamProbe, FindsNothingInWhatIsNoVideo) {
    TempDir folder;
    const fs::path text = folder / "notes.mp4";
    std::ofstream(text) << "not a video at all, only words\n";
    const fs::path sound = folder / "sound.mka";
    const bool have_ffmpeg =
        run_ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "pcm_s16le", sound.string()});
    EXPECT_FALSE(probe_stream_color(text, NEVER).has_value());
    EXPECT_FALSE(probe_stream_color(folder / "missing.mp4", NEVER).has_value());
    EXPECT_FALSE(probe_stream_color(folder.path(), NEVER).has_value());
    if (have_ffmpeg) {
        EXPECT_FALSE(probe_stream_color(sound, NEVER).has_value());  // a file, but no video in it
    }
}

TEST(StreamProbe, FindsNothingOnceStopped) {
    TempDir folder;
    const fs::path path = folder / "flat.avi";
    write_flat_video(path, RgbColor{200, 100, 50}, 10);
    ASSERT_TRUE(probe_stream_color(path, NEVER).has_value());
    EXPECT_FALSE(probe_stream_color(path, ReadingStop({}, [] { return true; })).has_value());
}

}  // namespace
}  // namespace tondoreel::testing
