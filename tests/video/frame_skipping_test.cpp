// Leaving frames undecoded changes nothing a caller sees. Each clip is read under the same calls
// by our reader told the plan of reads (which leaves frames out), by the same reader not told
// (which decodes every frame) and by OpenCV's reader: every call must give the same result,
// the same position and, for a read, the same frame number and every pixel the same. A count
// of the pictures the decoder gave back shows that frames were left out where they can be.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/video/frame_scan.h"
#include "core/video/libav_frame_source.h"
#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "numbered_clip.h"
#include "opencv_frame_source.h"
#include "temp_dir.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int FRAMES = 300;
constexpr double FPS = 24;

// Whether a sparse plan of reads leaves frames of a clip undecoded.
enum class LeftOut { some, none, either };

struct Clip {
    std::string name;
    std::string file;
    std::vector<std::string> encoding;  // ffmpeg's arguments after the input
    LeftOut left_out;
    // False where our reader mends the count OpenCV's gets wrong (a Matroska file of variable
    // frame rate): seeks past that count land elsewhere, so plans with seeks are held against
    // the full decode alone.
    bool seeks_as_opencv = true;
    std::function<void(const fs::path&)> afterwards = {};
};

std::ostream& operator<<(std::ostream& out, const Clip& clip) {
    return out << clip.name;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// x264's medium preset, as films are encoded: three B-frames, the middle one a reference
// (b-pyramid), non-reference frames around it.
const std::vector<std::string> X264 = {"-c:v",    "libx264", "-preset", "medium", "-pix_fmt",
                                       "yuv420p", "-crf",    "14",      "-an"};
const std::vector<std::string> X264_PYRAMID =
    with(X264, {"-x264-params", "keyint=40:bframes=3:b-pyramid=normal"});
const std::vector<std::string> X264_OPEN_GOP =
    with(X264, {"-x264-params", "keyint=40:bframes=3:b-pyramid=normal:open-gop=1"});
// x265 with B-pyramids and open groups (CRA keyframes with leading pictures).
const std::vector<std::string> X265 = {
    "-c:v",
    "libx265",
    "-pix_fmt",
    "yuv420p",
    "-crf",
    "14",
    "-an",
    "-x265-params",
    "log-level=none:keyint=60:min-keyint=60:bframes=4:b-pyramid=1:open-gop=1"};
// DVD-like MPEG-2: two B-frames between references, groups of 15.
const std::vector<std::string> MPEG2 = {"-c:v", "mpeg2video", "-q:v", "3",  "-bf",
                                        "2",    "-g",         "15",   "-an"};
const std::vector<std::string> VFR = {"-vf", "setpts='(N+floor(N/3)+floor(N/5))/(24*TB)'",
                                      "-fps_mode", "passthrough"};

const Clip CLIPS[] = {
    {"h264_b_pyramid_mp4", "pyramid.mp4", X264_PYRAMID, LeftOut::some},
    {"h264_b_pyramid_mkv", "pyramid.mkv", X264_PYRAMID, LeftOut::some},
    {"h264_b_pyramid_ts", "pyramid.ts", X264_PYRAMID, LeftOut::some},
    // AVI stores no presentation times: nothing can be placed, so everything is decoded.
    {"h264_b_pyramid_avi", "pyramid.avi", X264_PYRAMID, LeftOut::none},
    {"h264_open_gop_mkv", "open.mkv", X264_OPEN_GOP, LeftOut::some},
    {"h264_open_gop_ts", "open.ts", X264_OPEN_GOP, LeftOut::some},
    // Timestamps from 10 s on.
    {"h264_start_offset_mkv", "offset.mkv", with(X264_PYRAMID, {"-output_ts_offset", "10"}),
     LeftOut::some},
    {"h264_start_offset_ts", "offset.ts", with(X264_PYRAMID, {"-output_ts_offset", "10"}),
     LeftOut::some},
    // Frames of one, two and three ticks by turns: indices jump, so nothing is left out.
    {"h264_variable_frame_rate_mkv", "vfr.mkv", with(X264_PYRAMID, VFR), LeftOut::none, false},
    {"h264_variable_frame_rate_mp4", "vfr.mp4", with(X264_PYRAMID, VFR), LeftOut::none},
    // Field pictures: a packet need not be a whole frame, so everything is decoded.
    {"h264_interlaced_ts", "fields.ts", with(X264_PYRAMID, {"-flags", "+ildct+ilme"}),
     LeftOut::none},
    // A damaged stretch: frames go missing from the decoder's output, so nothing is left out
    // from there on (before it, frames may be).
    {"damaged_h264_mp4", "damaged.mp4", X264_PYRAMID, LeftOut::either, true, damage_middle},
    {"damaged_h264_ts", "damaged.ts", X264_PYRAMID, LeftOut::either, true, damage_middle},
    {"hevc_mp4", "hevc.mp4", X265, LeftOut::some},
    {"hevc_ts", "hevc.ts", X265, LeftOut::some},
    {"hevc_10_bit_mkv", "hevc10.mkv", with(X265, {"-pix_fmt", "yuv420p10le"}), LeftOut::some},
    {"mpeg2_ts", "mpeg2.ts", MPEG2, LeftOut::some},
    // The program stream's muxer gives reference pictures no presentation time.
    {"mpeg2_mpg", "mpeg2.mpg", MPEG2, LeftOut::none},
    {"mpeg2_avi", "mpeg2.avi", MPEG2, LeftOut::none},
    {"vp9_webm",
     "vp9.webm",
     {"-c:v", "libvpx-vp9", "-b:v", "400k", "-deadline", "realtime", "-g", "30", "-an"},
     LeftOut::none},
};

std::vector<std::int64_t> every(std::int64_t step, std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> frames;
    for (std::int64_t f = from; f < to; f += step) {
        frames.push_back(f);
    }
    return frames;
}

std::vector<std::int64_t> joined(const std::vector<std::vector<std::int64_t>>& parts) {
    std::vector<std::int64_t> frames;
    for (const auto& part : parts) {
        frames.insert(frames.end(), part.begin(), part.end());
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

// The frames read, and those the reader is told of (the same, unless said otherwise).
struct Plan {
    std::string name;
    std::vector<std::int64_t> reads;
    bool grabs_only = true;                  // no gap wider than MAX_GRAB_GAP
    std::vector<std::int64_t> planned = {};  // empty: the reads
};

const Plan PLANS[] = {
    // A two-hour film's density: samples 24 frames apart, crossed by grabbing.
    {"film density", every(24, 0, FRAMES)},
    {"every fifth frame and past the end", every(5, 3, FRAMES + 20)},
    // Every frame of one stretch is read, non-reference frames among them.
    {"a dense stretch among sparse ones",
     joined({every(24, 0, FRAMES), every(1, 150, 175), every(2, 251, 281)})},
    {"seeks", every(59, 0, FRAMES + 100), false},
    {"grabs then seeks", {0, 1, 2, 40, 90, 91, 150, 201, 202, 203, 260, 298, 299, 360}, false},
    // A long way decoded forward by one seek, across the damaged stretch of the damaged clips.
    {"grabs, then a seek far ahead", joined({every(5, 0, 40), {170, 175, 240}}), false},
    // Reads the plan did not list still give what a full decode gives.
    {"reads the plan did not list",
     {0, 24, 48, 60, 72, 83, 96, 120, 131, 144},
     true,
     every(24, 0, FRAMES)},
};

struct Step {
    std::string call;
    bool result = false;
    std::int64_t position = 0;
    int number = -1;  // of the frame read
    cv::Mat frame;
};

// The scan's own way through the reads: grabs over gaps up to MAX_GRAB_GAP, a seek over longer
// ones, one read per frame.
std::vector<Step> walk(FrameSource& source, const std::vector<std::int64_t>& reads) {
    std::vector<Step> steps;
    std::int64_t current = 0;
    for (const std::int64_t target : reads) {
        const std::int64_t gap = target - current;
        if (gap > MAX_GRAB_GAP) {
            Step step{.call = "seek " + std::to_string(target), .frame = {}};
            step.result = source.seek(target);
            step.position = source.position();
            steps.push_back(std::move(step));
            current = target;
        }
        for (; current < target; ++current) {
            Step step{.call = "grab", .frame = {}};
            step.result = source.grab();
            step.position = source.position();
            steps.push_back(std::move(step));
        }
        Step step{.call = "read " + std::to_string(target), .frame = {}};
        step.result = source.read(step.frame);
        step.frame = step.frame.clone();
        step.number = step.result ? number_of(step.frame) : -1;
        step.position = source.position();
        steps.push_back(std::move(step));
        ++current;
    }
    return steps;
}

void expect_same_steps(const std::vector<Step>& actual, const std::vector<Step>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    int frames_read = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i) + ": " + expected[i].call);
        EXPECT_EQ(actual[i].result, expected[i].result);
        EXPECT_EQ(actual[i].position, expected[i].position);
        EXPECT_EQ(actual[i].number, expected[i].number);
        ASSERT_EQ(actual[i].frame.size(), expected[i].frame.size());
        ASSERT_EQ(actual[i].frame.type(), expected[i].frame.type());
        if (!expected[i].frame.empty()) {
            ++frames_read;
            EXPECT_EQ(cv::norm(actual[i].frame, expected[i].frame, cv::NORM_INF), 0.0);
        }
    }
    EXPECT_GT(frames_read, 0);  // frames were compared
}

class FrameSkipping : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite() {
        folder = new TempDir();
        source = write_numbered_source(folder->path(), FRAMES, FPS);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static fs::path clip_path() {
        const Clip& clip = GetParam();
        return encoded_clip(folder->path(), clip.file, source, clip.encoding, clip.afterwards);
    }

    static TempDir* folder;
    static fs::path source;
};

TempDir* FrameSkipping::folder = nullptr;
fs::path FrameSkipping::source;

TEST_P(FrameSkipping, LeavesOutOnlyWhatNoReadSees) {
    const fs::path path = clip_path();
    if (path.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (const Plan& plan : PLANS) {
        SCOPED_TRACE(plan.name);
        // Without converters of their own, both convert plainly.
        LibavFrameSource skipping;
        LibavFrameSource full;
        OpenCvFrameSource opencv;
        ASSERT_TRUE(skipping.open(path));
        ASSERT_TRUE(full.open(path));
        ASSERT_TRUE(opencv.open(path));
        skipping.plan_reads(plan.planned.empty() ? plan.reads : plan.planned);
        const std::vector<Step> expected = walk(full, plan.reads);
        const std::vector<Step> actual = walk(skipping, plan.reads);
        {
            SCOPED_TRACE("against the full decode");
            expect_same_steps(actual, expected);
        }
        if (plan.grabs_only || GetParam().seeks_as_opencv) {
            SCOPED_TRACE("against OpenCV");
            expect_same_steps(actual, walk(opencv, plan.reads));
        }

        // The decoder hook: what was not decoded was left out, nothing else went missing. A
        // read the plan did not list, or a damaged packet, makes the reader decode a stretch
        // again; and between seeks, the skipping reader may have decoded a picture ahead, so
        // the counts are compared at the end of the file.
        const bool decoded_once = plan.planned.empty() && GetParam().left_out != LeftOut::either;
        EXPECT_EQ(full.frames_left_out(), 0);
        if (decoded_once) {
            EXPECT_LE(skipping.frames_decoded(), full.frames_decoded());
        }
        int rest = 0;
        while (full.grab()) {
            ++rest;
            EXPECT_TRUE(skipping.grab());
        }
        EXPECT_FALSE(skipping.grab());
        EXPECT_EQ(skipping.position(), full.position());
        if (decoded_once && plan.grabs_only) {
            EXPECT_EQ(skipping.frames_decoded() + skipping.frames_left_out(), full.frames_decoded())
                << rest << " frames grabbed after the plan";
        }
        if (GetParam().left_out == LeftOut::none) {
            EXPECT_EQ(skipping.frames_left_out(), 0);
        } else if (GetParam().left_out == LeftOut::some && plan.name == "film density") {
            EXPECT_GT(skipping.frames_left_out(), FRAMES / 20);
            EXPECT_LT(skipping.frames_decoded(), full.frames_decoded());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FrameSkipping, ::testing::ValuesIn(CLIPS),
                         [](const ::testing::TestParamInfo<Clip>& info) {
                             return info.param.name;
                         });

// Without a plan of reads, or with an empty one, every frame is decoded.
TEST(FrameSkippingPlan, NothingIsLeftOutUnplanned) {
    TempDir folder;
    const fs::path source = write_numbered_source(folder.path(), 120, FPS);
    const fs::path path = folder / "clip.mp4";
    std::vector<std::string> args = {"-i", source.string()};
    args.insert(args.end(), X264_PYRAMID.begin(), X264_PYRAMID.end());
    args.push_back(path.string());
    if (!run_ffmpeg(args)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (const bool empty_plan : {false, true}) {
        SCOPED_TRACE(empty_plan ? "empty plan" : "no plan");
        LibavFrameSource reader;
        ASSERT_TRUE(reader.open(path));
        if (empty_plan) {
            reader.plan_reads({});
        }
        int grabbed = 0;
        while (reader.grab()) {
            ++grabbed;
        }
        EXPECT_EQ(grabbed, 120);
        EXPECT_EQ(reader.frames_decoded(), 120);
        EXPECT_EQ(reader.frames_left_out(), 0);
    }
}

// Our reader as the processor gets it, told the plan or not; what it left out is kept when the
// processor releases it.
class Reader final : public FrameSource {
public:
    Reader(const ReadingStop& stop, bool pass_plan, std::int64_t& left_out)
        : _reader(stop), _pass_plan(pass_plan), _left_out(left_out) {}
    bool open(const fs::path& path) override { return _reader.open(path); }
    std::string open_failure() const override { return _reader.open_failure(); }
    double fps() override { return _reader.fps(); }
    double frame_count() override { return _reader.frame_count(); }
    double frame_width() override { return _reader.frame_width(); }
    double frame_height() override { return _reader.frame_height(); }
    void plan_reads(std::span<const std::int64_t> frames) override {
        if (_pass_plan) {
            _reader.plan_reads(frames);
        }
    }
    bool grab() override { return _reader.grab(); }
    bool seek(std::int64_t frame) override { return _reader.seek(frame); }
    bool read(cv::Mat& frame) override { return _reader.read(frame); }
    std::int64_t position() override { return _reader.position(); }
    std::optional<StreamColor> stream_color() const override { return _reader.stream_color(); }
    void set_converters(StreamConverterFactory&& converters) override {
        _reader.set_converters(std::move(converters));
    }
    std::optional<StreamExtent> known_extent() const override { return _reader.known_extent(); }
    void release() override {
        _left_out += _reader.frames_left_out();
        _reader.release();
    }

private:
    LibavFrameSource _reader;
    bool _pass_plan;
    std::int64_t& _left_out;
};

// A whole extraction leaves frames out and gives the colours, and the report, of the same
// extraction decoding every frame: SDR read plainly, and HDR tone-mapped.
TEST(FrameSkippingExtraction, GivesTheColoursOfAFullDecode) {
    TempDir folder;
    const fs::path source = write_numbered_source(folder.path(), FRAMES, FPS);
    struct Case {
        std::string name;
        std::vector<std::string> encoding;
    };
    const std::vector<Case> cases = {
        {"pyramid.mp4", X264_PYRAMID},
        // Tagged PQ: read tone-mapped.
        {"hdr.mkv",
         {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-crf", "14", "-an", "-x265-params",
          "log-level=none:keyint=60:bframes=4:colorprim=bt2020:transfer=smpte2084:"
          "colormatrix=bt2020nc",
          "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        std::vector<std::string> args = {"-i", source.string()};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(path.string());
        if (!run_ffmpeg(args)) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        std::int64_t left_out[2] = {0, 0};
        Extraction extractions[2];
        for (const bool pass_plan : {false, true}) {
            VideoProcessor processor(1.0);
            processor.set_frame_source_factory([&, pass_plan](const ReadingStop& stop) {
                return std::make_unique<Reader>(stop, pass_plan, left_out[pass_plan ? 1 : 0]);
            });
            extractions[pass_plan ? 1 : 0] = processor.extract(path, ProfileType::AVERAGE, 12);
        }
        EXPECT_EQ(left_out[0], 0);
        EXPECT_GT(left_out[1], FRAMES / 10);
        ASSERT_EQ(extractions[1].colors.size(), 12U);
        EXPECT_EQ(extractions[1].colors, extractions[0].colors);
        EXPECT_EQ(extractions[1].report.frames_read, extractions[0].report.frames_read);
        EXPECT_EQ(extractions[1].reading, extractions[0].reading);
        EXPECT_EQ(extractions[1].reading,
                  c.name == "hdr.mkv" ? ColorReading::tone_mapped : ColorReading::plain);
    }
}

}  // namespace
}  // namespace tondoreel::testing
