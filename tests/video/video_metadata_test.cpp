/*
 * Checks how the numbers a video source reports about itself become metadata, and which reports
 * are turned down. Most cases script a FakeVideo, hand it to get_video_metadata through a
 * FakeFrameSource and then look at the result; the last two run the one-argument call on real
 * paths. Three results are told apart: filled metadata, an empty optional for a video that cannot
 * be used, and a runtime_error for a property with no integer form. Where open_sources is checked,
 * the source is still in scope, so a zero there means get_video_metadata released the capture
 * itself and did not leave it to the source's destructor.
 */
#include "core/video/video_metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fake_frame_source.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

// NaN compares false with everything, so a plain "fps <= 0" test would let it through; it needs a
// case of its own.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct Reported {
    double fps;
    double frame_count;
};

class UnusableMetadata : public ::testing::TestWithParam<Reported> {};

TEST_P(UnusableMetadata, GivesNothingAndReleasesTheCapture) {
    auto video = std::make_shared<FakeVideo>();
    video->fps = GetParam().fps;
    video->frame_count = GetParam().frame_count;
    FakeFrameSource source(video);
    EXPECT_FALSE(get_video_metadata("clip.mp4", source).has_value());
    EXPECT_EQ(video->open_sources, 0);
}

// A reported number as part of a case's name: "24", "minus_5", "0_point_9", "nan", "inf",
// "minus_1e30".
std::string number_name(double value) {
    // GoogleTest accepts only letters, digits and underscores in a case's name and needs the names
    // to be distinct. The stream prints -1e30 as "-1e+30"; the sign becomes "minus_" and the plus
    // is dropped, giving "minus_1e30".
    std::ostringstream text;
    text << value;
    std::string name;
    for (const char c : text.str()) {
        if (c == '-') {
            name += "minus_";
        } else if (c == '.') {
            name += "_point_";
        } else if (c != '+') {
            name += c;
        }
    }
    return name;
}

// Each case spoils one number and keeps the other at 24 or 120. A count of 0.9 is positive but
// truncates to 0 frames. A count of -1e30 does not fit 64 bits either, yet it gives nothing, while
// 1e30 is an error.
INSTANTIATE_TEST_SUITE_P(RateOrCount, UnusableMetadata,
                         ::testing::Values(Reported{0, 120}, Reported{-24, 120}, Reported{NaN, 120},
                                           Reported{INF, 120}, Reported{24, 0}, Reported{24, -5},
                                           Reported{24, 0.9}, Reported{24, -1e30}),
                         [](const auto& info) {
                             return "fps_" + number_name(info.param.fps) + "_frames_" +
                                    number_name(info.param.frame_count);
                         });

TEST(VideoMetadata, TruncatesTheReportedNumbers) {
    auto video = std::make_shared<FakeVideo>();
    video->fps = 23.976;
    video->frame_count = 120.9;
    video->width = 1919.7;
    video->height = 1080.2;
    FakeFrameSource source(video);
    const auto metadata = get_video_metadata("dir/clip.mkv", source);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->path, std::filesystem::path("dir/clip.mkv"));
    EXPECT_EQ(metadata->fps, 23.976);
    EXPECT_EQ(metadata->total_frames, 120);
    // The duration comes from the truncated count and the untruncated rate: 120 / 23.976 is about
    // 5.005 s, where 120.9 would give about 5.043 s.
    EXPECT_EQ(metadata->duration, 120 / 23.976);
    EXPECT_EQ(metadata->width, 1919);
    EXPECT_EQ(metadata->height, 1080);
    EXPECT_EQ(video->open_sources, 0);
}

// Sizes are read by nobody, so absurd ones are held within range instead of failing the file.
TEST(VideoMetadata, AbsurdSizesAreHeldWithinRange) {
    auto video = std::make_shared<FakeVideo>();
    // Finite but far beyond the 64-bit limit of about 9.2e18, so each size lands on the nearest
    // end of the range. An infinite size is an error instead.
    video->width = 1e30;
    video->height = -1e30;
    FakeFrameSource source(video);
    const auto metadata = get_video_metadata("clip.mp4", source);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->width, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(metadata->height, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(metadata->total_frames, 120);
}

TEST(VideoMetadata, UnopenableSourceGivesNothing) {
    auto video = std::make_shared<FakeVideo>();
    video->successful_opens = 0;
    FakeFrameSource source(video);
    EXPECT_FALSE(get_video_metadata("clip.mp4", source).has_value());
}

// A count or size with no integer form, or a count past 64 bits, is an error of its own
// rather than "unusable" (even when the count alone would make it unusable), and the capture
// is still released.
TEST(VideoMetadata, PropertyWithNoIntegerFormIsAnError) {
    struct Case {
        double frame_count, width, height;
        const char* message;
    };
    // 9223372036854775808.0 is 2^63, one more than the largest 64-bit integer and so the smallest
    // double that is out of range. Infinities share the "not a number" message with NaN.
    for (const Case& c :
         {Case{NaN, 64, 48, "Video reports a frame count that is not a number"},
          Case{INF, 64, 48, "Video reports a frame count that is not a number"},
          Case{1e30, 64, 48, "Video reports a frame count out of range"},
          Case{9223372036854775808.0, 64, 48, "Video reports a frame count out of range"},
          Case{120, -INF, 48, "Video reports a frame width that is not a number"},
          Case{120, 64, NaN, "Video reports a frame height that is not a number"},
          Case{0, 64, NaN, "Video reports a frame height that is not a number"}}) {
        auto video = std::make_shared<FakeVideo>();
        video->frame_count = c.frame_count;
        video->width = c.width;
        video->height = c.height;
        FakeFrameSource source(video);
        try {
            get_video_metadata("clip.mp4", source);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Reached after the exception was caught, so the capture must have been released while it
        // unwound.
        EXPECT_EQ(video->open_sources, 0) << c.message;
    }
}

TEST(VideoMetadata, ReadsAGeneratedVideo) {
    TempDir dir;
    const auto path = dir / "clip.avi";
    write_flat_video(path, RgbColor{90, 90, 90}, 12, {.width = 64, .height = 48, .fps = 24});
    const auto metadata = get_video_metadata(path);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->path, path);
    EXPECT_EQ(metadata->fps, 24);
    EXPECT_EQ(metadata->total_frames, 12);
    // 12 frames / 24 fps is exactly 0.5 in binary, so plain equality holds.
    EXPECT_EQ(metadata->duration, 0.5);
    EXPECT_EQ(metadata->width, 64);
    EXPECT_EQ(metadata->height, 48);
}

TEST(VideoMetadata, FileThatIsNoVideoGivesNothing) {
    TempDir dir;
    const auto text = dir / "notes.mp4";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened as a video.
    std::ofstream(text) << "just some text, not a video\n";
    EXPECT_FALSE(get_video_metadata(text).has_value());
    EXPECT_FALSE(get_video_metadata(dir / "missing.mp4").has_value());
}

}  // namespace
}  // namespace tondoreel::testing
