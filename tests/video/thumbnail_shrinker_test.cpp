#include "core/video/thumbnail_shrinker.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <stop_token>
#include <string>

#include "core/video/frame_scan.h"
#include "core/video/video_processor.h"
#include "fake_frame_source.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

cv::Mat noise(int rows, int cols, int type, std::uint64_t seed) {
    cv::Mat frame(rows, cols, type);
    cv::RNG(seed).fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The message OpenCV gives when shrinking `frame` on the spot.
std::string shrink_error(const cv::Mat& frame, int size) {
    cv::Mat resized;
    cv::Mat rgb;
    try {
        make_thumbnail(frame, size, resized, rgb);
    } catch (const cv::Exception& e) {
        return e.what();
    }
    return "";
}

TEST(CanShrinkElsewhere, OnlyOwnedBgrFramesAtLeastAsLargeAsTheThumbnail) {
    const cv::Mat owned = noise(48, 64, CV_8UC3, 1);
    const cv::Mat shared = owned;  // a decoder that keeps its own reference to the pixels
    std::vector<std::uint8_t> buffer(48 * 64 * 3);
    const cv::Mat foreign(48, 64, CV_8UC3, buffer.data());
    const cv::Mat whole = noise(48, 64, CV_8UC3, 4);
    struct Case {
        const char* what;
        cv::Mat frame;
        int size;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"owned BGR", noise(48, 64, CV_8UC3, 2), 16, true},
        {"owned BGR, thumbnail as tall as the frame", noise(16, 64, CV_8UC3, 3), 16, true},
        {"pixels shared with another header", shared, 16, false},
        {"pixels of someone else's buffer", foreign, 16, false},
        {"part of a larger image", whole(cv::Rect(0, 0, 32, 32)), 16, false},
        {"grey", noise(48, 64, CV_8UC1, 5), 16, false},
        {"BGRA", noise(48, 64, CV_8UC4, 6), 16, false},
        {"16-bit", noise(48, 64, CV_16UC3, 7), 16, false},
        {"thumbnail side 0", noise(48, 64, CV_8UC3, 8), 0, false},
        {"thumbnail taller than the frame", noise(8, 64, CV_8UC3, 9), 16, false},
        {"thumbnail wider than the frame", noise(48, 8, CV_8UC3, 10), 16, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(can_shrink_elsewhere(c.frame, c.size), c.expected) << c.what;
    }
}

// Every thumbnail equals the one made on the calling thread, and the buffer handed back is never
// the one just given away, so the decoder cannot write into a frame being shrunk.
TEST(ThumbnailShrinker, SameThumbnailsAsOnTheCallingThreadAndAFreeBufferBack) {
    ThumbnailShrinker shrinker(16);
    cv::Mat resized;
    cv::Mat expected;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        cv::Mat frame = noise(90, 160, CV_8UC3, seed);
        make_thumbnail(frame, 16, resized, expected);
        const uchar* given = frame.data;
        ASSERT_TRUE(shrinker.start(frame));
        EXPECT_NE(frame.data, given);
        EXPECT_TRUE(same_pixels(shrinker.finish(), expected)) << "frame " << seed;
    }
}

TEST(ThumbnailShrinker, FailureIsThrownByFinishWithOpenCvsMessageAndWorkGoesOn) {
    ThumbnailShrinker shrinker(16);
    // No colour conversion takes two channels.
    cv::Mat two_channels = noise(48, 64, CV_8UC2, 1);
    const std::string message = shrink_error(two_channels, 16);
    ASSERT_FALSE(message.empty());
    ASSERT_TRUE(shrinker.start(two_channels));
    try {
        shrinker.finish();
        ADD_FAILURE() << "no error";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }

    cv::Mat frame = noise(48, 64, CV_8UC3, 2);
    cv::Mat resized;
    cv::Mat expected;
    make_thumbnail(frame, 16, resized, expected);
    ASSERT_TRUE(shrinker.start(frame));
    EXPECT_TRUE(same_pixels(shrinker.finish(), expected));
}

// The scan with and without the second thread, on the same scripted video: same reads, grabs
// and seeks, same thumbnails in the same pools in the same order, same result when cancelled.
class ShrinkInBackground : public ::testing::Test {
protected:
    struct Outcome {
        bool finished;
        std::vector<std::int64_t> reads;
        std::int64_t grabs;
        std::vector<std::int64_t> seeks;
        std::vector<PixelArray> pools;
    };

    Outcome scan(bool background, const SamplingPlan& plan, std::int64_t cancel_at = -1) {
        auto video = std::make_shared<FakeVideo>(script);
        std::stop_source stop;
        video->on_read = [&](std::int64_t frame) {
            if (frame == cancel_at) {
                stop.request_stop();
            }
        };
        FakeFrameSource source(video);
        source.open("clip.mp4");
        const Sleeper sleeper = [](std::chrono::duration<double>) {};
        const ProgressCallback progress;
        WedgePools pools(static_cast<int>(plan.wedge_frame_map.size()));
        Outcome outcome;
        outcome.finished = static_cast<bool>(
            scan_frames(source, plan, {.downsample_size = 4, .shrink_in_background = background},
                        {sleeper, progress, ReadingStop(stop.get_token())}, pools));
        outcome.reads = video->reads;
        outcome.grabs = video->grabs;
        outcome.seeks = video->seeks;
        PixelArray buffer;
        for (int wedge = 0; wedge < pools.num_wedges(); ++wedge) {
            const PixelView pool = pools.pool(wedge, buffer);
            outcome.pools.emplace_back(pool.begin(), pool.end());
        }
        return outcome;
    }

    void expect_same(const Outcome& serial, const Outcome& background) {
        EXPECT_EQ(background.finished, serial.finished);
        EXPECT_EQ(background.reads, serial.reads);
        EXPECT_EQ(background.grabs, serial.grabs);
        EXPECT_EQ(background.seeks, serial.seeks);
        ASSERT_EQ(background.pools.size(), serial.pools.size());
        for (std::size_t wedge = 0; wedge < serial.pools.size(); ++wedge) {
            EXPECT_EQ(background.pools[wedge], serial.pools[wedge]) << "wedge " << wedge;
        }
    }

    FakeVideo script;
};

TEST_F(ShrinkInBackground, MixedFramesGiveTheSamePoolsInTheSameOrder) {
    // Frames of their own colour each; every third frame BGRA and every fifth grey, which are
    // shrunk on the calling thread between frames shrunk on the other one; some reads fail or
    // come back empty.
    script.color_of = [](std::int64_t frame) {
        return RgbColor{static_cast<std::uint8_t>(frame * 7), static_cast<std::uint8_t>(frame * 3),
                        static_cast<std::uint8_t>(255 - frame)};
    };
    script.type_of = [](std::int64_t frame) {
        return frame % 3 == 2 ? CV_8UC4 : frame % 5 == 4 ? CV_8UC1 : CV_8UC3;
    };
    script.failing_frames = {5, 6, 40};
    script.empty_frames = {9};
    // 120 frames over 360 wedges (each frame in two to four wedges), and a longer clip in
    // 12 wedges of two samples (grabs and seeks).
    const std::vector<SamplingPlan> plans = {build_sampling_plan(5, 24, 120, 360),
                                             build_sampling_plan(30, 24, 720, 12)};
    for (const SamplingPlan& plan : plans) {
        const Outcome serial = scan(false, plan);
        ASSERT_TRUE(serial.finished);
        expect_same(serial, scan(true, plan));
    }
}

TEST_F(ShrinkInBackground, CancelKeepsTheThumbnailsOfEveryFrameRead) {
    const SamplingPlan plan = build_sampling_plan(5, 24, 120, 360);
    const Outcome serial = scan(false, plan, 30);
    ASSERT_FALSE(serial.finished);
    expect_same(serial, scan(true, plan, 30));
}

// A frame that cannot be shrunk fails at its own read, as it always did: no sleep, no report
// and no further read follow it, and OpenCV's own message reaches the caller.
class ShrinkFailure : public ::testing::Test {
protected:
    void SetUp() override {
        video->type_of = [](std::int64_t frame) { return frame == 99 ? CV_8UC2 : CV_8UC3; };
    }

    std::shared_ptr<FakeVideo> video = std::make_shared<FakeVideo>();
    const std::string message = shrink_error(cv::Mat(16, 16, CV_8UC2, cv::Scalar(1, 2)), 16);
    std::vector<int> reports;
    ProgressCallback record = [this](int current, int) { reports.push_back(current); };
};

TEST_F(ShrinkFailure, ComesBeforeTheSleepAndReportOfItsFrame) {
    FakeFrameSource source(video);
    source.open("clip.mp4");
    std::vector<double> sleeps;
    const Sleeper sleeper = [&](std::chrono::duration<double> t) { sleeps.push_back(t.count()); };
    WedgePools pools(360);
    try {
        scan_frames(source, build_sampling_plan(5, 24, 120, 360),
                    {.downsample_size = 16, .sleep_time = 0.001, .shrink_in_background = true},
                    {sleeper, record}, pools);
        ADD_FAILURE() << "no error";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(video->reads.size(), 100u);
    EXPECT_EQ(sleeps.size(), 99u);
    EXPECT_EQ(reports, std::vector<int>{90});
}

TEST_F(ShrinkFailure, ReachesTheCallerOfAFullSpeedExtractionAfterTheVideoIsClosed) {
    VideoProcessor processor(1.0);
    processor.set_frame_source_factory(fake_factory(video));
    try {
        processor.extract_colors("clip.mp4", ProfileType::MEDIAN, NUM_WEDGES, record);
        ADD_FAILURE() << "no error";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(video->reads.size(), 100u);
    EXPECT_EQ(reports, std::vector<int>{90});
    EXPECT_EQ(video->open_sources, 0);
}

// A real decoder writes each frame into the buffer it is given: with noise in every frame, any
// frame overwritten while being shrunk would change some thumbnail.
TEST(ShrinkInBackgroundRealVideo, SameThumbnailsAsTheSerialScan) {
    TempDir dir;
    const auto path = dir / "noise.avi";
    {
        cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 24,
                               cv::Size(160, 120));
        ASSERT_TRUE(writer.isOpened());
        for (int f = 0; f < 72; ++f) {
            writer.write(noise(120, 160, CV_8UC3, static_cast<std::uint64_t>(f) + 1));
        }
    }
    const SamplingPlan plan = build_sampling_plan(3, 24, 72, 360);
    std::vector<PixelArray> results[2];
    for (bool background : {false, true}) {
        const auto source = make_frame_source({});
        FrameSourceGuard guard(*source);
        ASSERT_TRUE(source->open(path));
        const Sleeper sleeper = [](std::chrono::duration<double>) {};
        const ProgressCallback progress;
        WedgePools pools(360);
        ASSERT_TRUE(scan_frames(*source, plan,
                                {.downsample_size = 16, .shrink_in_background = background},
                                {sleeper, progress}, pools));
        ASSERT_EQ(pools.thumbnail_count(), 72u);
        PixelArray buffer;
        for (int wedge = 0; wedge < 360; ++wedge) {
            const PixelView pool = pools.pool(wedge, buffer);
            results[background ? 1 : 0].emplace_back(pool.begin(), pool.end());
        }
    }
    EXPECT_EQ(results[1], results[0]);
}

}  // namespace
}  // namespace tondoreel::testing
