// What the probe (and the reader, which completes it from the first picture) learns of a
// stream's colours: the tags ffmpeg and x265 wrote into generated clips, and nothing for what
// is no video.

#include "core/video/stream_probe.h"

#include <gtest/gtest.h>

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
