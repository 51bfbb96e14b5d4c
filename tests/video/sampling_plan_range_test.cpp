// The sampling plan over a stretch of the video: the whole video gives the plan it always had,
// and a stretch puts every wedge's samples inside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/video/sampling_plan.h"

namespace tondoreel {
namespace {

struct Video {
    std::int64_t total_frames;
    double fps;
    int num_wedges;
};

void expect_same_plan(const SamplingPlan& a, const SamplingPlan& b) {
    EXPECT_EQ(a.interval_duration, b.interval_duration);
    EXPECT_EQ(a.num_samples, b.num_samples);
    EXPECT_EQ(a.wedge_frame_map, b.wedge_frame_map);
    EXPECT_EQ(a.frames_needed, b.frames_needed);
    EXPECT_EQ(a.total_frames_to_read, b.total_frames_to_read);
    EXPECT_EQ(a.frame_to_wedges, b.frame_to_wedges);
}

TEST(SamplingPlanOverRange, OfTheWholeVideoIsThePlanOfTheVideo) {
    // The worked plans, and lengths whose products land a hair below whole numbers.
    const Video videos[] = {
        {120, 24, 360},    {1800, 30, 360},       {18000, 25, 360}, {129470, 24000.0 / 1001, 360},
        {172800, 24, 360}, {3600, 0.5, 360},      {360, 24, 360},   {1, 24, 360},
        {7777, 29.97, 36}, {250000, 59.94, 3600},
    };
    for (const Video& v : videos) {
        const double duration = static_cast<double>(v.total_frames) / v.fps;
        expect_same_plan(
            build_sampling_plan(duration, v.fps, v.total_frames, v.num_wedges, {0, duration}),
            build_sampling_plan(duration, v.fps, v.total_frames, v.num_wedges));
    }
}

TEST(SamplingPlanOverRange, SamplesOnlyTheStretch) {
    // 10 minutes at 24 fps; the wedges span 1:00 to 7:00, so each is 1 s long: one sample, at
    // its start.
    const SamplingPlan plan = build_sampling_plan(600, 24, 14400, 360, {60, 420});
    EXPECT_EQ(plan.interval_duration, 1);
    EXPECT_EQ(plan.num_samples, 1);
    EXPECT_EQ(plan.wedge_frame_map[0], (std::vector<std::int64_t>{1440}));
    EXPECT_EQ(plan.wedge_frame_map[3], (std::vector<std::int64_t>{1512}));  // 63 s
    EXPECT_EQ(plan.frames_needed.front(), 1440);
    EXPECT_EQ(plan.frames_needed.back(), 419 * 24);
    EXPECT_EQ(plan.total_frames_to_read, 360);

    // A stretch of two hours of a long film gets 20 samples per wedge, as a film that long does.
    const SamplingPlan film = build_sampling_plan(10800, 24, 259200, 360, {1800, 9000});
    EXPECT_EQ(film.num_samples, 20);
    EXPECT_EQ(film.wedge_frame_map[0].front(), 1800 * 24);
    EXPECT_EQ(film.wedge_frame_map[0][1], 1800 * 24 + 24);
    EXPECT_LT(film.frames_needed.back(), 9000 * 24);
}

TEST(SamplingPlanOverRange, KeepsFramesWithinTheVideo) {
    // Up to the very end: the last wedge's sample is never past the last frame.
    const SamplingPlan plan = build_sampling_plan(5, 24, 120, 360, {4.99, 5});
    EXPECT_EQ(plan.frames_needed, (std::vector<std::int64_t>{119}));
    for (const auto& frames : plan.wedge_frame_map) {
        EXPECT_EQ(frames, (std::vector<std::int64_t>{119}));
    }
}

TEST(SamplingPlanOverRange, RefusesAStretchOutsideTheVideo) {
    for (const TimeSpan span : {TimeSpan{-1, 5}, TimeSpan{5, 5}, TimeSpan{6, 5}, TimeSpan{0, 61},
                                TimeSpan{0, std::numeric_limits<double>::quiet_NaN()}}) {
        EXPECT_THROW(build_sampling_plan(60, 24, 1440, 360, span), std::invalid_argument)
            << span.begin << " to " << span.end;
    }
}

}  // namespace
}  // namespace tondoreel
