// An extraction over a time range and with black bars left out: which frames are read, what
// the wedges get, and that an extraction asked for neither is the one it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/video/sampling_plan.h"
#include "core/video/video_processor.h"
#include "fake_frame_source.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

TimeMark seconds(double value) {
    return {TimeMark::Unit::SECONDS, value};
}

TimeMark percent(double value) {
    return {TimeMark::Unit::PERCENT, value};
}

// A scripted 5-second clip at 24 fps whose frame f is the flat colour (40 + f, 120, 200).
class ExtractionOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        processor.set_frame_source_factory(fake_factory(video));
        processor.set_stream_measure(fake_measure(video));
    }

    Extraction extract(const ExtractionOptions& options, int num_wedges = 12) {
        processor.set_extraction_options(options);
        return processor.extract("clip.mp4", ProfileType::MEDIAN, num_wedges);
    }

    static std::vector<int> reds(const std::vector<RgbColor>& colors) {
        std::vector<int> values;
        values.reserve(colors.size());
        for (const RgbColor& c : colors) {
            values.push_back(c.r);
        }
        return values;
    }

    std::shared_ptr<FakeVideo> video = std::make_shared<FakeVideo>();
    VideoProcessor processor{1.0};
};

TEST_F(ExtractionOptionsTest, TheWedgesSpanTheRangeAlone) {
    // 1 s to 4 s over 12 wedges: a quarter second each, wedge i reads frame 24 + 6 i.
    const Extraction extraction = extract({.range = {seconds(1), seconds(4)}});
    std::vector<int> expected;
    expected.reserve(12);
    for (int i = 0; i < 12; ++i) {
        expected.push_back(40 + 24 + 6 * i);
    }
    EXPECT_EQ(reds(extraction.colors), expected);
    EXPECT_EQ(extraction.range, (TimeSpan{1, 4}));
    EXPECT_EQ(extraction.report.frames_planned, 12);
    EXPECT_TRUE(std::all_of(video->reads.begin(), video->reads.end(),
                            [](std::int64_t f) { return f >= 24 && f < 96; }));
    EXPECT_FALSE(extraction.crop.has_value());

    // The same stretch as shares of the length, and an end left out.
    EXPECT_EQ(extract({.range = {percent(20), percent(80)}}).colors, extraction.colors);
    const Extraction tail = extract({.range = {percent(80), std::nullopt}}, 6);
    EXPECT_EQ(reds(tail.colors), (std::vector<int>{136, 140, 144, 148, 152, 156}));
    EXPECT_EQ(tail.range, (TimeSpan{4, 5}));
}

TEST_F(ExtractionOptionsTest, ARangeThatDoesNotFitTheVideoFailsItBeforeAnyRead) {
    for (const TimeRange range :
         {TimeRange{seconds(5), std::nullopt}, TimeRange{std::nullopt, seconds(5.5)},
          TimeRange{seconds(4), percent(50)}}) {
        video->reads.clear();
        const int opens = video->opens;
        EXPECT_THROW(extract({.range = range}), std::runtime_error);
        EXPECT_TRUE(video->reads.empty());
        EXPECT_EQ(video->opens, opens + 1);  // the one opening, and no reader for the bars
    }
    try {
        extract({.range = {std::nullopt, seconds(90)}});
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The end 90 s lies past the end of the video (5 s)");
    }
}

TEST_F(ExtractionOptionsTest, WithoutOptionsNothingChanges) {
    const Extraction plain = extract({});
    EXPECT_FALSE(plain.range.has_value());
    EXPECT_FALSE(plain.crop.has_value());
    EXPECT_EQ(video->opens, 1);  // the one opening, metadata and scan
    // The whole video asked for in so many words is the same plan, and the same colours.
    const Extraction whole = extract({.range = {seconds(0), percent(100)}});
    EXPECT_EQ(whole.colors, plain.colors);
    EXPECT_EQ(whole.range, (TimeSpan{0, 5}));
}

TEST_F(ExtractionOptionsTest, BarsAreLookedForThroughAReaderOfTheirOwn) {
    const Extraction plain = extract({});
    video->seeks.clear();
    video->opens = 0;
    int most_open = 0;
    video->on_open = [this, &most_open] { most_open = std::max(most_open, video->open_sources); };
    const Extraction cropped = extract({.crop_bars = true});
    EXPECT_EQ(video->opens, 2);  // the scan's reader, and one for the bars beside it
    EXPECT_EQ(most_open, 2);
    EXPECT_EQ(video->open_sources, 0);
    EXPECT_EQ(video->seeks.size(), 7U);
    // Flat frames have no bars: the crop is the whole frame and the colours are the same.
    EXPECT_EQ(cropped.crop, (VideoRect{0, 0, 64, 48}));
    EXPECT_EQ(cropped.colors, plain.colors);
}

TEST_F(ExtractionOptionsTest, AStopWhileTheBarsAreLookedForEndsTheExtraction) {
    video->on_read = [this](std::int64_t) { processor.cancel(); };
    const Extraction extraction = extract({.crop_bars = true});
    EXPECT_TRUE(extraction.colors.empty());
    EXPECT_EQ(video->reads.size(), 1U);  // the first detection frame, then nothing
    EXPECT_EQ(video->open_sources, 0);
}

// Real clips, whose frames carry their time as a hue, with and without black bars.
struct Barred {
    const char* name;
    const char* file;
    const char* fourcc;
    cv::Size frame;
    cv::Rect picture;
};

int farthest_channel(RgbColor a, RgbColor b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The median over wedges of the farthest channel apart.
int median_distance(const std::vector<RgbColor>& a, const std::vector<RgbColor>& b) {
    std::vector<int> distances;
    distances.reserve(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        distances.push_back(farthest_channel(a[i], b[i]));
    }
    const std::size_t middle = distances.size() / 2;
    std::nth_element(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(middle),
                     distances.end());
    return distances[middle];
}

class BarredClip : public ::testing::TestWithParam<Barred> {
protected:
    static constexpr int FRAMES = 48;

    void SetUp() override {
        const Barred& b = GetParam();
        barred = dir / (std::string("barred_") + b.file);
        bare = dir / (std::string("bare_") + b.file);
        write_time_hue_video(barred, FRAMES,
                             {.width = b.frame.width, .height = b.frame.height, .fourcc = b.fourcc},
                             b.picture);
        write_time_hue_video(
            bare, FRAMES,
            {.width = b.picture.width, .height = b.picture.height, .fourcc = b.fourcc});
    }

    Extraction extract(const std::filesystem::path& path, ProfileType profile, bool crop_bars) {
        VideoProcessor processor(1.0);
        processor.set_extraction_options({.crop_bars = crop_bars});
        return processor.extract(path, profile, NUM_WEDGES);
    }

    TempDir dir;
    std::filesystem::path barred;
    std::filesystem::path bare;
};

const ProfileType DETERMINISTIC[] = {ProfileType::AVERAGE,   ProfileType::MODE,
                                     ProfileType::VIBRANT,   ProfileType::MEDIAN,
                                     ProfileType::HIGHLIGHT, ProfileType::WEIGHTED};

TEST_P(BarredClip, WithTheBarsLeftOutGivesThePaletteOfThePicture) {
    const Barred& b = GetParam();
    int moved_without = 0;
    for (const ProfileType profile : DETERMINISTIC) {
        const std::vector<RgbColor> picture = extract(bare, profile, false).colors;
        const Extraction cropped = extract(barred, profile, true);
        ASSERT_TRUE(cropped.crop.has_value());
        EXPECT_EQ(*cropped.crop,
                  (VideoRect{b.picture.x, b.picture.y, b.picture.width, b.picture.height}));
        EXPECT_LE(median_distance(cropped.colors, picture), 2) << display_name(profile);
        moved_without = std::max(moved_without,
                                 median_distance(extract(barred, profile, false).colors, picture));
    }
    // The clip shows the fault: with its bars, some profile's palette moves far.
    EXPECT_GT(moved_without, 10);
}

TEST_P(BarredClip, AClipWithoutBarsIsUnchanged) {
    for (const ProfileType profile : {ProfileType::VIBRANT, ProfileType::HIGHLIGHT}) {
        const Extraction with = extract(bare, profile, true);
        EXPECT_EQ(with.colors, extract(bare, profile, false).colors);
        const cv::Size size = GetParam().picture.size();
        EXPECT_EQ(with.crop, (VideoRect{0, 0, size.width, size.height}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BarredClip,
    ::testing::Values(Barred{"letterbox_avi", "clip.avi", "MJPG", {256, 144}, {0, 18, 256, 108}},
                      Barred{"pillarbox_avi", "clip.avi", "MJPG", {256, 144}, {32, 0, 192, 144}},
                      Barred{"windowbox_mp4", "clip.mp4", "mp4v", {256, 144}, {32, 16, 192, 112}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tondoreel::testing
