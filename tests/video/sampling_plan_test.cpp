/*
 * Pins down how a video's duration, frame rate and frame count become the list of frames each
 * wedge reads. A wedge covers duration / wedges seconds and takes one sample per whole second of
 * that, at least 1 and at most 20, evenly spaced; a sample time multiplied by the frame rate is
 * truncated to a frame and held within the video. expect_consistent rebuilds the frame-to-wedge
 * listing from the wedge lists and compares it with the plan's own, while the tests add exact
 * frame numbers for chosen lengths. The last tests cover extreme, contradictory and refused input.
 */
#include "core/video/sampling_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <stdexcept>

namespace tondoreel {
namespace {

using Frames = std::vector<std::int64_t>;

// Derives the duration from the count and the rate, so the two agree: 120 frames at 24 fps give 5
// s. Tests where they disagree call build_sampling_plan directly.
SamplingPlan plan_for(std::int64_t total_frames, double fps, int num_wedges = 360) {
    return build_sampling_plan(static_cast<double>(total_frames) / fps, fps, total_frames,
                               num_wedges);
}

Frames first_of(const Frames& frames, std::size_t count) {
    return Frames(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<int> as_vector(std::span<const int> wedges) {
    return std::vector<int>(wedges.begin(), wedges.end());
}

// The plan's frame -> wedges listings as a map, for comparing with one built another way.
std::map<std::int64_t, std::vector<int>> wedges_by_frame(const SamplingPlan& plan) {
    std::map<std::int64_t, std::vector<int>> map;
    // frames holds one entry per sample, so a shared frame comes up several times; the same list
    // is then stored again under its key.
    for (std::int64_t frame : plan.frame_to_wedges.frames) {
        map[frame] = as_vector(plan.frame_to_wedges.of(frame));
    }
    return map;
}

// The invariants every plan keeps, whatever numbers the video reported.
void expect_consistent(const SamplingPlan& plan, std::int64_t total_frames, int num_wedges) {
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(plan.wedge_frame_map.size(), static_cast<std::size_t>(num_wedges));
    ASSERT_GE(plan.num_samples, 1);
    ASSERT_LE(plan.num_samples, 20);
    std::map<std::int64_t, std::vector<int>> rebuilt;
    for (int wedge = 0; wedge < num_wedges; ++wedge) {
        const Frames& frames = plan.wedge_frame_map[static_cast<std::size_t>(wedge)];
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(plan.num_samples));
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << "wedge " << wedge;
        for (std::int64_t frame : frames) {
            ASSERT_GE(frame, 0);
            ASSERT_LT(frame, total_frames);
            // Wedges are visited in ascending order and added once per sample, so the comparison
            // below also checks the order and the repeats.
            rebuilt[frame].push_back(wedge);
        }
    }
    EXPECT_EQ(wedges_by_frame(plan), rebuilt);
    EXPECT_TRUE(
        std::is_sorted(plan.frame_to_wedges.frames.begin(), plan.frame_to_wedges.frames.end()));
    EXPECT_EQ(plan.frame_to_wedges.frames.size(), plan.frame_to_wedges.wedges.size());
    EXPECT_EQ(plan.frame_to_wedges.wedges.size(),
              static_cast<std::size_t>(num_wedges) * static_cast<std::size_t>(plan.num_samples));
    Frames keys;
    for (const auto& entry : rebuilt) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(plan.frames_needed, keys);
    EXPECT_EQ(plan.total_frames_to_read, static_cast<std::int64_t>(keys.size()));
    EXPECT_LE(plan.total_frames_to_read, static_cast<std::int64_t>(num_wedges) * 20);
}

TEST(SamplingPlan, FiveSecondsShareEachFrameBetweenWedges) {
    const SamplingPlan plan = plan_for(120, 24);
    expect_consistent(plan, 120, 360);
    EXPECT_NEAR(plan.interval_duration, 0.013889, 1e-6);
    EXPECT_EQ(plan.num_samples, 1);
    EXPECT_EQ(plan.total_frames_to_read, 120);
    // A wedge lasts 5 / 360 s, a third of a frame at 24 fps, so three wedges in a row read the
    // same frame.
    for (int wedge : {0, 1, 2}) {
        EXPECT_EQ(plan.wedge_frame_map[wedge], Frames{0});
    }
    for (int wedge : {3, 4, 5}) {
        EXPECT_EQ(plan.wedge_frame_map[wedge], Frames{1});
    }
    for (int wedge : {357, 358, 359}) {
        EXPECT_EQ(plan.wedge_frame_map[wedge], Frames{119});
    }
    EXPECT_EQ(as_vector(plan.frame_to_wedges.of(0)), (std::vector<int>{0, 1, 2}));
    // Rounding can push a wedge on a frame boundary into the frame before, so a frame may serve 2
    // to 4 wedges instead of exactly 3.
    for (const auto& [frame, wedges] : wedges_by_frame(plan)) {
        EXPECT_GE(wedges.size(), 2u) << "frame " << frame;
        EXPECT_LE(wedges.size(), 4u) << "frame " << frame;
    }
}

TEST(SamplingPlan, OneMinuteTruncatesAProductJustBelowAWholeFrame) {
    const SamplingPlan plan = plan_for(1800, 30);
    expect_consistent(plan, 1800, 360);
    EXPECT_NEAR(plan.interval_duration, 0.166667, 1e-6);
    EXPECT_EQ(plan.num_samples, 1);
    EXPECT_EQ(plan.total_frames_to_read, 360);
    EXPECT_EQ(plan.wedge_frame_map[1], Frames{5});
    EXPECT_EQ(plan.wedge_frame_map[2], Frames{10});
    // A wedge spans five frames, but 5 x (60 / 360) x 30 comes out just under 25 in floating point
    // and truncates to 24.
    EXPECT_EQ(plan.wedge_frame_map[5], Frames{24});
}

TEST(SamplingPlan, TwelveMinutesTakeTwoSamplesPerWedge) {
    const SamplingPlan plan = plan_for(18000, 25);
    expect_consistent(plan, 18000, 360);
    EXPECT_EQ(plan.interval_duration, 2.0);
    EXPECT_EQ(plan.num_samples, 2);
    EXPECT_EQ(plan.total_frames_to_read, 720);
    EXPECT_EQ(plan.wedge_frame_map[0], (Frames{0, 25}));
    EXPECT_EQ(plan.wedge_frame_map[1], (Frames{50, 75}));
    EXPECT_EQ(plan.wedge_frame_map[359], (Frames{17950, 17975}));
}

TEST(SamplingPlan, NtscRateTakesFourteenSamplesNotFifteen) {
    const SamplingPlan plan = plan_for(129470, 24000.0 / 1001.0);
    expect_consistent(plan, 129470, 360);
    EXPECT_NEAR(plan.interval_duration, 14.999939, 1e-6);
    // 14.999939 s holds only 14 whole seconds. The samples are then 14.999939 / 14 s apart, about
    // 25.69 frames, hence the steps of 25 or 26 below.
    EXPECT_EQ(plan.num_samples, 14);
    EXPECT_EQ(plan.total_frames_to_read, 5040);
    EXPECT_EQ(plan.wedge_frame_map[0],
              (Frames{0, 25, 51, 77, 102, 128, 154, 179, 205, 231, 256, 282, 308, 333}));
    EXPECT_EQ(first_of(plan.wedge_frame_map[1], 3), (Frames{359, 385, 411}));
}

TEST(SamplingPlan, TwoHoursTakeTwentySamplesEveryTwentyFourthFrame) {
    const SamplingPlan plan = plan_for(172800, 24);
    expect_consistent(plan, 172800, 360);
    EXPECT_EQ(plan.interval_duration, 20.0);
    EXPECT_EQ(plan.num_samples, 20);
    EXPECT_EQ(plan.total_frames_to_read, 7200);
    Frames every_24th(20);
    std::generate(every_24th.begin(), every_24th.end(), [f = 0]() mutable {
        const int frame = f;
        f += 24;
        return frame;
    });
    EXPECT_EQ(plan.wedge_frame_map[0], every_24th);
    EXPECT_EQ(plan.wedge_frame_map[1].front(), 480);
}

TEST(SamplingPlan, SlideShowRepeatsAFrameWithinOneWedge) {
    const SamplingPlan plan = plan_for(3600, 0.5);
    expect_consistent(plan, 3600, 360);
    EXPECT_EQ(plan.interval_duration, 20.0);
    EXPECT_EQ(plan.num_samples, 20);
    EXPECT_EQ(plan.total_frames_to_read, 3600);
    // Each frame lasts 2 s and samples are 1 s apart, so the wedge reads 0, 0, 1, 1 and so on up
    // to 9, 9.
    Frames pairs;
    for (std::int64_t frame = 0; frame < 10; ++frame) {
        pairs.insert(pairs.end(), {frame, frame});
    }
    EXPECT_EQ(plan.wedge_frame_map[0], pairs);
    EXPECT_EQ(as_vector(plan.frame_to_wedges.of(0)), (std::vector<int>{0, 0}));
}

TEST(SamplingPlan, AsManyFramesAsWedgesStillLosesSomeToRounding) {
    // A wedge spans exactly one frame here, so a product just under a whole number repeats the
    // frame before, and 42 frames go unread. With 361 frames the step is slightly longer than a
    // frame and only frame 360 is left out.
    EXPECT_EQ(plan_for(360, 24).total_frames_to_read, 318);
    EXPECT_EQ(plan_for(361, 24).total_frames_to_read, 360);
}

TEST(SamplingPlan, SamplesPerWedgeFollowWholeSecondsOfWedge) {
    struct Case {
        double duration;
        int samples;
    };
    // The limits are multiples of 360 s: 719.99 / 360 is just under 2 and gives 1 sample, 720
    // gives 2. 10800 s would give 30 and is capped at 20; 0.5 s would give 0 and is raised to 1.
    for (const Case& c : {Case{719.99, 1}, Case{720.0, 2}, Case{1079.99, 2}, Case{1080.0, 3},
                          Case{7199.99, 19}, Case{7200.0, 20}, Case{10800.0, 20}, Case{0.5, 1}}) {
        const double fps = 25.0;
        const auto frames = static_cast<std::int64_t>(c.duration * fps);
        const SamplingPlan plan = build_sampling_plan(c.duration, fps, frames, 360);
        EXPECT_EQ(plan.num_samples, c.samples) << c.duration << " s";
    }
}

TEST(SamplingPlan, SingleFrameVideoFeedsEveryWedgeFromFrameZero) {
    const SamplingPlan plan = plan_for(1, 24, 12);
    expect_consistent(plan, 1, 12);
    for (const Frames& frames : plan.wedge_frame_map) {
        EXPECT_EQ(frames, Frames{0});
    }
    EXPECT_EQ(plan.frames_needed, Frames{0});
    std::vector<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(as_vector(plan.frame_to_wedges.of(0)), all);
}

// Hostile or broken files report any numbers at all; the plan must stay in range and
// bounded, and never convert an out-of-range real number to an integer.
TEST(SamplingPlan, FramesStayInRangeForAnyReportedNumbers) {
    struct Case {
        double fps;
        std::int64_t total_frames;
        int num_wedges;
    };
    // As a double this rounds up to 2^63, one more than an int64_t can hold, so converting it
    // straight back would be undefined.
    const std::int64_t max_frames = std::numeric_limits<std::int64_t>::max();
    for (const Case& c :
         {Case{24, 1, 360}, Case{24, 2, 360}, Case{0.001, 7, 360}, Case{1e-9, 3, 36},
          Case{1e300, 1000, 360}, Case{1e300, max_frames, 360}, Case{240, max_frames, 360},
          Case{1e-3, 4'000'000'000'000'000'000, 36}, Case{29.97, 53'946, 1},
          Case{59.94, 1'000'003, 7}, Case{1.0 / 3.0, 100, 360}, Case{5e-324 * 1e20, 1, 360}}) {
        SCOPED_TRACE(::testing::Message() << c.fps << " fps, " << c.total_frames << " frames");
        // The smallest rate, about 5e-304, gives some 2e303 s: huge but still finite, so a plan is
        // expected.
        const double duration = static_cast<double>(c.total_frames) / c.fps;
        const SamplingPlan plan =
            build_sampling_plan(duration, c.fps, c.total_frames, c.num_wedges);
        expect_consistent(plan, c.total_frames, c.num_wedges);
    }
}

// A file may report a duration longer than its frames last at its frame rate (the duration is
// read apart from the count): sample times past the last frame are held at the last frame.
TEST(SamplingPlan, DurationBeyondTheFramesIsHeldAtTheLastFrame) {
    struct Case {
        double duration;
        double fps;
        std::int64_t total_frames;
        int num_wedges;
        std::int64_t last_frame_from;  // the first wedge whose only sample is held at the end
    };
    for (const Case& c : {Case{10, 24, 100, 360, 149}, Case{14400, 30, 5, 360, 1},
                          Case{100, 1, 50, 10, 5}, Case{7200.5, 24, 1000, 360, 3}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.duration << " s, " << c.fps << " fps, " << c.total_frames << " frames");
        const SamplingPlan plan =
            build_sampling_plan(c.duration, c.fps, c.total_frames, c.num_wedges);
        expect_consistent(plan, c.total_frames, c.num_wedges);
        EXPECT_EQ(plan.frames_needed.back(), c.total_frames - 1);
        for (int wedge = 0; wedge < c.num_wedges; ++wedge) {
            const Frames& frames = plan.wedge_frame_map[static_cast<std::size_t>(wedge)];
            // A wedge's frames ascend, so if its first is the last frame of the video, all of them
            // are. In the first case a wedge spans 10 / 360 x 24 = 0.667 frames: wedge 148 gives
            // frame 98 and wedge 149 gives 99.
            EXPECT_EQ(frames.front() == c.total_frames - 1, wedge >= c.last_frame_from)
                << "wedge " << wedge;
        }
    }
}

TEST(SamplingPlan, RefusesSampleTimesThatAreNoLongerNumbers) {
    // A frame rate so small that duration = frames / fps overflows to infinity.
    const double fps = 1e-300;
    const std::int64_t frames = 1'000'000'000'000;
    // 1e12 / 1e-300 is 1e312, above the largest double of about 1.8e308. The runtime_error keeps
    // this case apart from the invalid_argument expected below.
    EXPECT_THROW(build_sampling_plan(static_cast<double>(frames) / fps, fps, frames, 360),
                 std::runtime_error);
}

TEST(SamplingPlan, RefusesInputsNoMetadataRecordHas) {
    EXPECT_THROW(build_sampling_plan(5, 24, 120, 0), std::invalid_argument);
    EXPECT_THROW(build_sampling_plan(5, 24, 120, -3), std::invalid_argument);
    EXPECT_THROW(build_sampling_plan(0, 24, 120, 360), std::invalid_argument);
    // NaN is neither below, equal to nor above zero, so a check for fps <= 0 alone would let it
    // through.
    EXPECT_THROW(build_sampling_plan(5, std::nan(""), 120, 360), std::invalid_argument);
    EXPECT_THROW(build_sampling_plan(5, 24, 0, 360), std::invalid_argument);
}

}  // namespace
}  // namespace tondoreel
