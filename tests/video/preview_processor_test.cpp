/*
 * Checks the preview variant of the colour extraction: its own defaults, a run at full speed and a
 * failed open. Both extraction tests put a fake frame source in place of the decoder before they
 * call extract_colors, so clip.mp4 is only a label and no file is written.
 */
#include "core/video/preview_processor.h"

#include <gtest/gtest.h>

#include "fake_frame_source.h"

namespace tondoreel::testing {
namespace {

TEST(PreviewProcessor, DefaultsToThirtySixWedgesOfEightPixelThumbnails) {
    const PreviewProcessor preview;
    EXPECT_EQ(preview.num_wedges(), 36);
    EXPECT_EQ(preview.downsample_size(), 8);
}

// Full speed, 36 wedges: the reduction's reports start at truncate(60 x 36 / 100) = 21.
TEST(PreviewProcessor, RunsUnthrottledWithItsOwnWedgeCount) {
    auto video = std::make_shared<FakeVideo>();
    video->frame_count = 30;
    PreviewProcessor preview;
    preview.set_frame_source_factory(fake_factory(video));
    int sleeps = 0;
    // Replaces the real pause with a counter, so a throttled run shows up as a count above zero.
    preview.set_sleeper([&](std::chrono::duration<double>) { ++sleeps; });
    std::vector<std::pair<int, int>> reports;
    const auto colors = preview.extract_colors("clip.mp4", ProfileType::MEDIAN,
                                               [&](int c, int t) { reports.emplace_back(c, t); });

    EXPECT_EQ(colors.size(), 36u);
    EXPECT_EQ(sleeps, 0);
    ASSERT_EQ(reports.size(), 37u);
    EXPECT_EQ(reports.front(), std::make_pair(21, 36));
    EXPECT_EQ(reports.back(), std::make_pair(36, 36));
    for (const auto& report : reports) {
        EXPECT_EQ(report.second, 36);
    }
}

TEST(PreviewProcessor, PassesErrorsThrough) {
    auto video = std::make_shared<FakeVideo>();
    video->successful_opens = 0;
    PreviewProcessor preview;
    preview.set_frame_source_factory(fake_factory(video));
    try {
        preview.extract_colors("clip.mp4", ProfileType::MEDIAN);
        // ADD_FAILURE records a failure without throwing, so a call that returns normally is
        // reported and the catch below does not swallow it.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not open video file");
    }
}

}  // namespace
}  // namespace tondoreel::testing
