#include "core/video/frame_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stop_token>

#include "fake_frame_source.h"

namespace tondoreel::testing {
namespace {

using Frames = std::vector<std::int64_t>;

// A plan that reads `frames`, each for wedge 0.
SamplingPlan plan_reading(const Frames& frames) {
    SamplingPlan plan;
    plan.num_samples = 1;
    plan.wedge_frame_map = {frames};
    plan.frames_needed = frames;
    plan.total_frames_to_read = static_cast<std::int64_t>(frames.size());
    for (std::int64_t frame : frames) {
        plan.frame_to_wedges.add(frame, 0);
    }
    return plan;
}

class FrameScanTest : public ::testing::Test {
protected:
    ScanResult scan(const SamplingPlan& plan, WedgePools& pools) {
        FakeFrameSource source(video);
        source.open("clip.mp4");
        const ExtractionHooks hooks{sleeper, progress, ReadingStop(stop.get_token())};
        return scan_frames(source, plan,
                           {.downsample_size = 4, .sleep_time = 0, .stream_extent = stream_extent},
                           hooks, pools);
    }

    // What the stream's packets say, as a demuxer would count them for `video`.
    void measure_like_a_demuxer() {
        stream_extent = [this] {
            return fake_measure(video)("clip.mp4", video->fps, ReadingStop());
        };
    }

    std::shared_ptr<FakeVideo> video = std::make_shared<FakeVideo>();
    std::stop_source stop;
    Sleeper sleeper = [](std::chrono::duration<double>) {};
    ProgressCallback progress;
    std::function<std::optional<StreamExtent>()> stream_extent;
};

// The source learns every frame the scan will read before the first read, so that it may leave
// the others undecoded.
TEST_F(FrameScanTest, TellsTheSourceItsReadsBeforeTheFirst) {
    const Frames frames = {0, 24, 49, 200, 201};
    WedgePools pools(1);
    ASSERT_TRUE(scan(plan_reading(frames), pools));
    EXPECT_EQ(video->planned_reads, frames);
    EXPECT_EQ(video->reads_before_plan, 0U);
    EXPECT_EQ(video->reads, frames);
}

TEST_F(FrameScanTest, GrabsAcrossGapsUpToFiftyAndSeeksBeyond) {
    struct Case {
        Frames frames;
        std::int64_t grabs;
        Frames seeks;
    };
    for (const Case& c :
         {Case{{50}, 50, {}}, Case{{51}, 0, {51}}, Case{{0, 51}, 50, {}}, Case{{0, 52}, 0, {52}},
          Case{{0, 1, 2}, 0, {}}, Case{{3, 100, 130}, 3 + 29, {100}}}) {
        SCOPED_TRACE(::testing::PrintToString(c.frames));
        video = std::make_shared<FakeVideo>();
        WedgePools pools(1);
        ASSERT_TRUE(scan(plan_reading(c.frames), pools));
        EXPECT_EQ(video->grabs, c.grabs);
        EXPECT_EQ(video->seeks, c.seeks);
        EXPECT_EQ(video->reads, c.frames);
        EXPECT_EQ(pools.thumbnail_count(), c.frames.size());
    }
}

// At 24 fps the two-hour plan reads every 24th frame (gaps of 23) and never seeks; at 60 fps
// every gap is 59 and each read but the first follows a seek.
TEST_F(FrameScanTest, LongVideosDecodeForwardOrSeekByFrameRate) {
    struct Case {
        double fps;
        std::int64_t total_frames;
        std::int64_t grabs;
        std::size_t seeks;
    };
    for (const Case& c : {Case{24, 172800, 7199 * 23, 0}, Case{60, 432000, 0, 7199}}) {
        SCOPED_TRACE(c.fps);
        video = std::make_shared<FakeVideo>();
        const SamplingPlan plan = build_sampling_plan(static_cast<double>(c.total_frames) / c.fps,
                                                      c.fps, c.total_frames, 360);
        WedgePools pools(360);
        ASSERT_TRUE(scan(plan, pools));
        EXPECT_EQ(video->grabs, c.grabs);
        EXPECT_EQ(video->seeks.size(), c.seeks);
        EXPECT_EQ(video->reads, plan.frames_needed);
        EXPECT_EQ(pools.thumbnail_count(), 7200u);
    }
}

// A failed or empty read is skipped, yet counted: the following frames are still reached
// from the right position.
TEST_F(FrameScanTest, FailedReadsContributeNothingAndCountersAdvance) {
    video->failing_frames = {1, 40};
    video->empty_frames = {2};
    SamplingPlan plan = plan_reading({0, 1, 2, 3, 40, 41, 100});
    plan.frame_to_wedges = {};
    for (const auto& [frame, wedge] : std::vector<std::pair<std::int64_t, int>>{
             {0, 0}, {1, 1}, {2, 1}, {3, 2}, {40, 3}, {41, 4}, {100, 4}}) {
        plan.frame_to_wedges.add(frame, wedge);
    }
    WedgePools pools(5);
    ASSERT_TRUE(scan(plan, pools));
    EXPECT_EQ(video->reads, plan.frames_needed);
    EXPECT_EQ(video->grabs, 36);
    EXPECT_EQ(video->seeks, Frames{100});
    EXPECT_EQ(pools.thumbnail_count(), 4u);
    EXPECT_TRUE(pools.is_empty(1));
    EXPECT_TRUE(pools.is_empty(3));
    EXPECT_FALSE(pools.is_empty(4));
}

// A file that claims more frames than it holds: the first read past its end fails as if the
// video had ended, the stream's packets are counted once, and no frame past them is asked for;
// yet every planned attempt is reported.
TEST_F(FrameScanTest, FileShorterThanItClaimsIsReadUpToItsPackets) {
    video->decodable_frames = 60;
    measure_like_a_demuxer();
    const SamplingPlan plan = build_sampling_plan(120 / 24.0, 24, 120, 360);
    WedgePools pools(360);
    std::vector<int> reports;
    progress = [&](int current, int) { reports.push_back(current); };
    const ScanResult result = scan(plan, pools);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result.extent);
    EXPECT_EQ(result.extent->packets, 60);
    EXPECT_EQ(video->measures, 1);
    EXPECT_EQ(video->reads, Frames(plan.frames_needed.begin(), plan.frames_needed.begin() + 61));
    EXPECT_EQ(pools.thumbnail_count(), 60u);
    EXPECT_FALSE(pools.is_empty(0));
    EXPECT_TRUE(pools.is_empty(359));
    EXPECT_EQ(reports, (std::vector<int>{90, 180}));
}

// The packets decide only what they can: without a measure, with one that knows nothing, or
// with one whose packets reach past the failure (a damaged stretch the decoder stalls on), every
// planned frame is asked for, and the frames after the stretch are read.
TEST_F(FrameScanTest, EveryFrameTheStreamMayHoldIsReadAfterAFailureThatLooksLikeTheEnd) {
    struct Case {
        const char* name;
        std::function<std::optional<StreamExtent>()> extent;
    };
    const std::vector<Case> cases{
        {"no measure", {}},
        {"a measure that knows nothing", [] { return std::optional<StreamExtent>(); }},
        {"packets past the stretch", [] {
             return std::optional<StreamExtent>(StreamExtent{120, 120});
         }}};
    const SamplingPlan plan = build_sampling_plan(120 / 24.0, 24, 120, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        video = std::make_shared<FakeVideo>();
        for (std::int64_t frame = 40; frame < 70; ++frame) {
            video->stalling_frames.insert(frame);
        }
        int asked = 0;
        stream_extent = c.extent ? std::function<std::optional<StreamExtent>()>([&] {
            ++asked;
            return c.extent();
        })
                                 : nullptr;
        WedgePools pools(360);
        ASSERT_TRUE(scan(plan, pools));
        EXPECT_EQ(asked, c.extent ? 1 : 0);
        EXPECT_EQ(video->reads, plan.frames_needed);
        EXPECT_EQ(pools.thumbnail_count(), 90u);
        EXPECT_FALSE(pools.is_empty(359));
    }
}

// Stopping at the end changes nothing but the work: the same pools, in the same order, as a
// scan that reads and fails every frame past the end, here with seeks past it as well. A frame
// that fails in the middle (the decoder moves past it) does not end the scan.
TEST_F(FrameScanTest, StoppingAtTheEndGivesThePoolsOfReadingEveryFrame) {
    const std::int64_t claimed = 40000;
    const std::int64_t held = 15000;
    const SamplingPlan plan = build_sampling_plan(claimed / 60.0, 60, claimed, 360);
    ASSERT_GT(plan.frames_needed[1] - plan.frames_needed[0], MAX_GRAB_GAP);
    auto pools_of = [&](const std::shared_ptr<FakeVideo>& scripted, ScanResult& result) {
        video = scripted;
        WedgePools pools(360);
        result = scan(plan, pools);
        std::vector<PixelArray> all;
        PixelArray buffer;
        for (int wedge = 0; wedge < 360; ++wedge) {
            const PixelView view = pools.pool(wedge, buffer);
            all.emplace_back(view.begin(), view.end());
        }
        return all;
    };
    auto ending = std::make_shared<FakeVideo>();
    ending->fps = 60;
    ending->frame_count = static_cast<double>(claimed);
    ending->decodable_frames = held;
    ending->failing_frames = {plan.frames_needed[3]};
    measure_like_a_demuxer();
    auto failing = std::make_shared<FakeVideo>(*ending);
    failing->decodable_frames = std::numeric_limits<std::int64_t>::max();
    for (std::int64_t frame = held; frame < claimed; ++frame) {
        failing->failing_frames.insert(frame);
    }
    ScanResult ended;
    ScanResult read_through;
    EXPECT_EQ(pools_of(ending, ended), pools_of(failing, read_through));
    ASSERT_TRUE(ended.extent);
    EXPECT_EQ(ended.extent->packets, held);
    EXPECT_EQ(read_through.extent, std::nullopt);  // its failures never looked like the end
    EXPECT_EQ(failing->reads, plan.frames_needed);
    const auto first_past_end =
        std::lower_bound(plan.frames_needed.begin(), plan.frames_needed.end(), held);
    EXPECT_EQ(ending->reads, Frames(plan.frames_needed.begin(), first_past_end + 1));
}

TEST_F(FrameScanTest, ThumbnailsAreShrunkToTheirSquareInRgbOrder) {
    video->color_of = [](std::int64_t) { return RgbColor{200, 100, 50}; };
    WedgePools pools(1);
    ASSERT_TRUE(scan(plan_reading({0}), pools));
    PixelArray buffer;
    const PixelView pool = pools.pool(0, buffer);
    ASSERT_EQ(pool.size(), 16u);
    for (const Pixel& pixel : pool) {
        EXPECT_EQ(pixel, (Pixel{200, 100, 50}));
    }
}

TEST_F(FrameScanTest, StopsBeforeTheNextReadOnceCancelled) {
    video->on_read = [this](std::int64_t frame) {
        if (frame == 2) {
            stop.request_stop();
        }
    };
    WedgePools pools(1);
    EXPECT_FALSE(scan(plan_reading({0, 1, 2, 3, 4}), pools));
    EXPECT_EQ(video->reads, (Frames{0, 1, 2}));
}

}  // namespace
}  // namespace tondoreel::testing
