/*
 * Runs the extraction on small clips that are encoded to disk and decoded again, so codecs,
 * containers and seeking take part. The parameterised tests write twelve flat frames, ask the
 * sampling plan which frame each wedge reads, and compare the colours that come back with those
 * written. The other tests cover seeks between distant frames, paths that cannot be opened, and
 * the preview. Lossy codecs shift colours a little, so Median is compared within a tolerance and
 * Mode by bin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/video/preview_processor.h"
#include "core/video/sampling_plan.h"
#include "core/video/video_processor.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

// Mid-bright colours, each channel in the middle of a Mode bin (multiples of 8 plus 4), so
// that lossy codecs move no channel out of its bin.
const std::vector<RgbColor> FRAME_COLORS = {
    {180, 60, 60},  {60, 180, 60},  {60, 60, 180},   {180, 180, 60},
    {60, 180, 180}, {180, 60, 180}, {124, 124, 124}, {204, 140, 84},
    {84, 140, 204}, {140, 84, 204}, {100, 164, 36},  {164, 100, 228},
};

// Clears the low three bits of each channel, which gives the lower edge of its bin of eight: 180
// becomes 176 and 60 becomes 56.
RgbColor mode_bin(RgbColor c) {
    return {static_cast<std::uint8_t>(c.r & ~7), static_cast<std::uint8_t>(c.g & ~7),
            static_cast<std::uint8_t>(c.b & ~7)};
}

bool near(RgbColor a, RgbColor b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

struct Container {
    const char* file_name;
    const char* fourcc;
};

// GoogleTest wants only letters, digits and underscores in a parameter's name, so clip.avi becomes
// clip_avi.
std::string container_name(const ::testing::TestParamInfo<Container>& info) {
    std::string name = info.param.file_name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

class RealVideo : public ::testing::TestWithParam<Container> {
protected:
    void SetUp() override {
        path = dir / GetParam().file_name;
        write_flat_video(path, FRAME_COLORS, {.fps = 24, .fourcc = GetParam().fourcc});
        const SamplingPlan plan =
            build_sampling_plan(static_cast<double>(FRAME_COLORS.size()) / 24, 24,
                                static_cast<std::int64_t>(FRAME_COLORS.size()), NUM_WEDGES);
        // Twelve frames at 24 fps last half a second, so a wedge takes a single sample and front()
        // is its whole list. About 30 neighbouring wedges share each frame.
        for (const auto& frames : plan.wedge_frame_map) {
            written.push_back(FRAME_COLORS[static_cast<std::size_t>(frames.front())]);
        }
    }

    TempDir dir;
    std::filesystem::path path;
    std::vector<RgbColor> written;  // per wedge, the colour its frame was written with
};

TEST_P(RealVideo, MedianGivesEachWedgeTheColourOfItsFrame) {
    VideoProcessor processor(1.0);
    int reports = 0;
    const auto colors = processor.extract_colors(path, ProfileType::MEDIAN, NUM_WEDGES,
                                                 [&](int, int) { ++reports; });
    ASSERT_EQ(colors.size(), 360u);
    for (std::size_t wedge = 0; wedge < colors.size(); ++wedge) {
        EXPECT_TRUE(near(colors[wedge], written[wedge], 6))
            << "wedge " << wedge << ": " << colors[wedge] << " for " << written[wedge];
    }
    // One more than the 360 wedges, the same relation as the preview's 37 reports for 36 wedges.
    EXPECT_EQ(reports, 361);
}

TEST_P(RealVideo, ModeGivesTheBinOfEachFrameColour) {
    VideoProcessor processor(1.0);
    const auto colors = processor.extract_colors(path, ProfileType::MODE);
    ASSERT_EQ(colors.size(), 360u);
    for (std::size_t wedge = 0; wedge < colors.size(); ++wedge) {
        // Exact equality can hold because a written channel may drift by 4 down or 3 up and stay
        // in its bin: 180 sits in 176 to 183.
        EXPECT_EQ(colors[wedge], mode_bin(written[wedge])) << "wedge " << wedge;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, RealVideo,
                         ::testing::Values(Container{"clip.avi", "MJPG"},
                                           Container{"clip.mp4", "mp4v"},
                                           Container{"clip.mkv", "XVID"}),
                         container_name);

// Frames far apart are reached by seeking in a real decoder: 400 frames at 200 fps in four
// wedges sample frames 0, 100, 200 and 300, each in a segment of its own colour.
TEST(RealVideoSeeking, SeeksLandOnThePlannedFrames) {
    TempDir dir;
    const std::vector<RgbColor> segments = {
        {180, 60, 60}, {60, 180, 60}, {60, 60, 180}, {180, 180, 60}};
    std::vector<RgbColor> frames;
    for (const RgbColor& c : segments) {
        // Each sampled frame is the first of its segment, so from wedge 1 on a seek that lands one
        // frame early shows the previous segment's colour.
        frames.insert(frames.end(), 100, c);
    }
    const auto path = dir / "long.avi";
    write_flat_video(path, frames, {.width = 32, .height = 32, .fps = 200});
    VideoProcessor processor(1.0);
    const auto colors = processor.extract_colors(path, ProfileType::MEDIAN, 4);
    ASSERT_EQ(colors.size(), 4u);
    for (std::size_t wedge = 0; wedge < 4; ++wedge) {
        EXPECT_TRUE(near(colors[wedge], segments[wedge], 6)) << "wedge " << wedge;
    }
}

TEST(RealVideoErrors, TextFileAndMissingFileCannotBeOpened) {
    TempDir dir;
    const auto text = dir / "notes.mp4";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the extraction opens the file.
    std::ofstream(text) << "just some text, not a video\n";
    for (const auto& path : {text, dir / "missing.mp4"}) {
        VideoProcessor processor(1.0);
        int reports = 0;
        try {
            processor.extract_colors(path, ProfileType::MEDIAN, NUM_WEDGES,
                                     [&](int, int) { ++reports; });
            ADD_FAILURE() << path << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Could not open video file") << path;
        }
        // A failed open must come before the first progress report.
        EXPECT_EQ(reports, 0);
    }
}

TEST(RealVideoPreview, GivesThirtySixColours) {
    TempDir dir;
    const auto path = dir / "clip.avi";
    write_flat_video(path, RgbColor{180, 60, 60}, 30);
    PreviewProcessor preview;
    const auto colors = preview.extract_colors(path, ProfileType::MEDIAN);
    ASSERT_EQ(colors.size(), 36u);
    for (const RgbColor& c : colors) {
        EXPECT_TRUE(near(c, RgbColor{180, 60, 60}, 6)) << c;
    }
}

}  // namespace
}  // namespace tondoreel::testing
