// Our own libav reader against OpenCV's FFmpeg backend on the same files under the same calls.
// Every frame of the clips carries its own number, drawn into the picture as large black and
// white blocks, so that a frame read tells which frame it is whatever the codec made of it. The
// two readers must agree on every call: its result, the position after it, the number of the
// frame read and, through the plain converter, every pixel of it.

#include "core/video/libav_frame_source.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <opencv2/core.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/picture/frame_converter.h"
#include "core/video/frame_scan.h"
#include "ffmpeg_fixtures.h"
#include "numbered_clip.h"
#include "opencv_frame_source.h"
#include "temp_dir.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

// Every frame of the clips carries its own number (numbered_clip.h).
constexpr int FRAMES = 300;
constexpr double FPS = 24;

struct Clip {
    std::string name;
    std::string file;
    std::vector<std::string> encoding;  // ffmpeg's arguments after the input; empty: the source
    std::function<void(const fs::path&)> afterwards = {};
    // The frame count the reader gives where the backend's is plainly wrong (a Matroska file of
    // variable frame rate, whose average rate is a guess): the frames the stream holds. Seeks
    // past that count land elsewhere than the backend's, so only the scripts without seeks are
    // compared there.
    std::optional<std::int64_t> mended_count = {};
};

std::ostream& operator<<(std::ostream& out, const Clip& clip) {
    return out << clip.name;
}

const std::vector<std::string> H264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "40",
                                       "-bf",  "3",       "-crf",     "12",      "-an"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const Clip CLIPS[] = {
    {"mjpeg_avi", "", {}},
    {"h264_b_frames_mp4", "clip.mp4", H264},
    {"h264_mkv", "clip.mkv", H264},
    // Frames of one, two and three ticks by turns.
    {"variable_frame_rate_mkv",
     "vfr.mkv",
     with(H264, {"-vf", "setpts='(N+floor(N/3)+floor(N/5))/(24*TB)'", "-fps_mode", "passthrough"}),
     {},
     FRAMES},
    // Timestamps that run ahead of the frames' count: a seek numbers frames past the count.
    {"variable_frame_rate_mp4", "vfr.mp4",
     with(H264, {"-vf", "setpts='(N+floor(N/3)+floor(N/5))/(24*TB)'", "-fps_mode", "passthrough"})},
    // Sparse frames, then dense ones: after a seek the position, counted from the mean frame
    // rate, runs ahead of the frames, past the count the container gives, where grabs stop.
    {"sparse_then_dense_mp4", "sparse.mp4",
     with(H264, {"-vf", "setpts='if(lt(N,100),3*N,200+N)/(24*TB)'", "-fps_mode", "passthrough"})},
    {"damaged_h264_mp4", "damaged.mp4", H264, damage_middle},
    {"damaged_h264_ts", "damaged.ts", H264, damage_middle},
    // The container claims twice the frames the stream holds.
    {"ends_early_mp4", "short.mp4", with(H264, {"-bf", "0"}),
     [](const fs::path& path) { patch_mov_sample_count(path, 2 * FRAMES); }},
    {"hevc_10_bit_mp4",
     "hevc10.mp4",
     {"-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params", "log-level=none:keyint=60",
      "-crf", "12", "-an"}},
    // Decoded at a larger size than the stream's (144 x 112 for 132 x 100): the conversion
    // covers the decoded area and keeps the stream's size of it.
    {"h264_odd_size_mp4", "odd.mp4", with(H264, {"-vf", "scale=132:100"})},
    {"vp9_webm",
     "clip.webm",
     {"-c:v", "libvpx-vp9", "-b:v", "400k", "-deadline", "realtime", "-g", "30", "-an"}},
    {"mpeg4_mov", "clip.mov", {"-c:v", "mpeg4", "-q:v", "2", "-g", "30", "-an"}},
    {"rotated_h264_mp4", "rotated.mp4", with(H264, {"-metadata:s:v:0", "rotate=90"})},
};

// What one call did.
struct Step {
    std::string call;
    bool result = false;
    std::int64_t position = 0;
    int number = -1;  // of the frame read
    cv::Mat frame;
};

using Calls = std::function<void(FrameSource&, std::vector<Step>&)>;

void do_read(FrameSource& source, std::vector<Step>& steps) {
    Step step{.call = "read", .frame = {}};
    step.result = source.read(step.frame);
    step.frame = step.frame.clone();
    step.number = step.result ? number_of(step.frame) : -1;
    step.position = source.position();
    steps.push_back(std::move(step));
}

void do_grab(FrameSource& source, std::vector<Step>& steps) {
    Step step{.call = "grab", .frame = {}};
    step.result = source.grab();
    step.position = source.position();
    steps.push_back(std::move(step));
}

void do_seek(FrameSource& source, std::int64_t frame, std::vector<Step>& steps) {
    Step step{.call = "seek " + std::to_string(frame), .frame = {}};
    step.result = source.seek(frame);
    step.position = source.position();
    steps.push_back(std::move(step));
}

// The scan's own way through a list of frames: grabs over gaps up to MAX_GRAB_GAP, a seek over
// longer ones, one read per frame.
Calls scan_of(std::vector<std::int64_t> targets) {
    return [targets = std::move(targets)](FrameSource& source, std::vector<Step>& steps) {
        std::int64_t current = 0;
        for (const std::int64_t target : targets) {
            const std::int64_t gap = target - current;
            if (gap > MAX_GRAB_GAP) {
                do_seek(source, target, steps);
                current = target;
            } else {
                for (std::int64_t i = 0; i < gap; ++i, ++current) {
                    do_grab(source, steps);
                }
            }
            do_read(source, steps);
            ++current;
        }
    };
}

std::vector<std::int64_t> every(std::int64_t step, std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> frames;
    for (std::int64_t f = from; f < to; f += step) {
        frames.push_back(f);
    }
    return frames;
}

struct Script {
    std::string name;
    Calls calls;
    bool seeks = true;
};

const Script SCRIPTS[] = {
    {"every frame and past the end", scan_of(every(1, 0, FRAMES + 20)), false},
    {"grab runs", scan_of(every(17, 0, FRAMES + 60)), false},
    {"seeks", scan_of(every(59, 0, 2 * FRAMES + 100))},
    {"grabs then seeks", scan_of({0, 1, 2, 40, 90, 91, 150, 201, 202, 203, 260, 298, 299, 360})},
    {"seeks near the end", scan_of({0, 200, 260, 290, 295, 299, 340, 400, 470})},
    {"seek to the first frames",
     [](FrameSource& source, std::vector<Step>& steps) {
         for (const std::int64_t frame : {0, 1, 2, 0, 16, 17, 70}) {
             do_seek(source, frame, steps);
             do_read(source, steps);
         }
     }},
};

std::vector<Step> run(FrameSource& source, const fs::path& path, const Calls& calls) {
    std::vector<Step> steps;
    if (!source.open(path)) {
        throw std::runtime_error("Cannot open " + path.string());
    }
    calls(source, steps);
    source.release();
    return steps;
}

LibavFrameSource plain_reader() {
    return LibavFrameSource();
}

class ReaderParity : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite() {
        folder = new TempDir();
        source = write_numbered_source(folder->path(), FRAMES, FPS);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    fs::path clip_path() {
        const Clip& clip = GetParam();
        if (clip.encoding.empty()) {
            return source;
        }
        return encoded_clip(folder->path(), clip.file, source, clip.encoding, clip.afterwards);
    }

    static TempDir* folder;
    static fs::path source;
};

TempDir* ReaderParity::folder = nullptr;
fs::path ReaderParity::source;

TEST_P(ReaderParity, SameProperties) {
    const fs::path path = clip_path();
    if (path.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    OpenCvFrameSource opencv;
    LibavFrameSource libav = plain_reader();
    ASSERT_TRUE(opencv.open(path));
    ASSERT_TRUE(libav.open(path));
    EXPECT_EQ(libav.fps(), opencv.fps());
    if (const std::optional<std::int64_t> mended = GetParam().mended_count) {
        EXPECT_EQ(libav.frame_count(), static_cast<double>(*mended));
        EXPECT_NE(opencv.frame_count(), static_cast<double>(*mended));
    } else {
        EXPECT_EQ(libav.frame_count(), opencv.frame_count());
    }
    EXPECT_EQ(libav.frame_width(), opencv.frame_width());
    EXPECT_EQ(libav.frame_height(), opencv.frame_height());
    EXPECT_EQ(libav.position(), opencv.position());
    // The size stays what it was once a frame has been read.
    cv::Mat a;
    cv::Mat b;
    EXPECT_EQ(libav.read(a), opencv.read(b));
    EXPECT_EQ(libav.frame_width(), opencv.frame_width());
    EXPECT_EQ(libav.frame_height(), opencv.frame_height());
}

TEST_P(ReaderParity, SameFramesUnderTheSameCalls) {
    const fs::path path = clip_path();
    if (path.empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (const Script& script : SCRIPTS) {
        if (GetParam().mended_count && script.seeks) {
            continue;
        }
        SCOPED_TRACE(script.name);
        OpenCvFrameSource opencv;
        LibavFrameSource libav = plain_reader();
        const std::vector<Step> expected = run(opencv, path, script.calls);
        const std::vector<Step> actual = run(libav, path, script.calls);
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
        EXPECT_GT(frames_read, 0);  // the script read frames, so the comparison compared some
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, ReaderParity, ::testing::ValuesIn(CLIPS),
                         [](const ::testing::TestParamInfo<Clip>& info) {
                             return info.param.name;
                         });

// What cannot be opened fails to open in both, with the same reason where there is one, and an
// unopened reader reports nothing.
TEST(ReaderOpening, FailsWhereTheBackendFails) {
    TempDir folder;
    const fs::path text = folder / "words.mp4";
    std::ofstream(text) << "not a video at all\n";
    for (const fs::path& path : {text, folder / "missing.mp4", folder.path()}) {
        SCOPED_TRACE(path.string());
        OpenCvFrameSource opencv;
        LibavFrameSource libav = plain_reader();
        EXPECT_FALSE(opencv.open(path));
        EXPECT_FALSE(libav.open(path));
        EXPECT_EQ(libav.open_failure(), opencv.open_failure());
        EXPECT_EQ(libav.fps(), 0);
        EXPECT_EQ(libav.frame_count(), 0);
        EXPECT_EQ(libav.frame_width(), 0);
        EXPECT_EQ(libav.position(), 0);
        EXPECT_FALSE(libav.seek(10));
        cv::Mat frame;
        EXPECT_FALSE(libav.read(frame));
        EXPECT_TRUE(frame.empty());
    }
}

// The reader's stop reaches every call that reads the file: libav asks it (through its interrupt
// callback) inside every read of the file, and the reader before every packet.
class ReaderStop : public ::testing::Test {
protected:
    void SetUp() override { _path = write_numbered_source(_folder.path(), FRAMES, FPS); }

    TempDir _folder;
    fs::path _path;
};

TEST_F(ReaderStop, StoppedBeforeOpeningOpensNothing) {
    int asked = 0;
    LibavFrameSource reader(ReadingStop({}, [&asked] {
        ++asked;
        return true;
    }));
    EXPECT_FALSE(reader.open(_path));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(reader.frame_count(), 0);
    cv::Mat frame;
    EXPECT_FALSE(reader.read(frame));
}

// The stop turns true while the file is being opened, inside libav's reading of it.
TEST_F(ReaderStop, StoppedWhileOpeningFails) {
    int asked = 0;
    LibavFrameSource reader(ReadingStop({}, [&asked] { return ++asked > 1; }));
    EXPECT_FALSE(reader.open(_path));
    EXPECT_GT(asked, 1);
}

// A stop that comes in the middle of a pass ends it there: the grab under way fails and so does
// every call after it, although the file holds many more frames.
TEST_F(ReaderStop, StoppedWhileReadingEndsTheReading) {
    bool stop = false;
    LibavFrameSource reader(ReadingStop({}, [&stop] { return stop; }));
    ASSERT_TRUE(reader.open(_path));
    int frames = 0;
    cv::Mat frame;
    while (reader.read(frame)) {
        ++frames;
        if (frames == 10) {
            stop = true;
        }
    }
    EXPECT_EQ(frames, 10);
    EXPECT_FALSE(reader.grab());
    EXPECT_FALSE(reader.read(frame));
    reader.seek(200);
    EXPECT_FALSE(reader.read(frame));
    // Not stopped, the same reader reads on.
    stop = false;
    EXPECT_TRUE(reader.read(frame));
}

// The decoder takes as many threads as the reading's thread may use processors, not as the
// machine has, and never more than its ceiling.
TEST(ReaderThreads, FollowTheProcessorsTheThreadMayUse) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(decoder_thread_count(), std::min(CPU_COUNT(&all), MAX_DECODER_THREADS));
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    const int threads = decoder_thread_count();
    ASSERT_EQ(::sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace tondoreel::testing
