/*
 * Checks the test fixtures themselves, so that a failing video test can be told from a broken
 * clip. Flat clips are written in three container and codec pairs and read back through OpenCV's
 * own reader, frame by frame in the order written. A separate test covers the temporary folder's
 * removal.
 */
#include "test_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/videoio.hpp>
#include <string>

namespace tondoreel::testing {
namespace {

struct Container {
    const char* file_name;
    const char* fourcc;
};

class GeneratedVideo : public ::testing::TestWithParam<Container> {};

// The generated clips are the fixtures of the video tests: they must open, report their
// frame count and decode to the flat colours they were written with.
TEST_P(GeneratedVideo, ReadsBackItsFramesAndColours) {
    TempDir dir;
    const auto path = dir / GetParam().file_name;
    const std::vector<RgbColor> colors = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
    write_flat_video(path, colors, {.fourcc = GetParam().fourcc});

    cv::VideoCapture cap(path.string());
    ASSERT_TRUE(cap.isOpened());
    EXPECT_EQ(cap.get(cv::CAP_PROP_FRAME_COUNT), 3);
    for (const RgbColor& expected : colors) {
        cv::Mat frame;
        ASSERT_TRUE(cap.read(frame));
        // The frame is flat, so its centre pixel stands for all of it. Channels come in BGR order,
        // and the tolerance of 6 allows for lossy compression.
        const cv::Vec3b bgr = frame.at<cv::Vec3b>(frame.rows / 2, frame.cols / 2);
        EXPECT_NEAR(bgr[2], expected.r, 6);
        EXPECT_NEAR(bgr[1], expected.g, 6);
        EXPECT_NEAR(bgr[0], expected.b, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, GeneratedVideo,
                         ::testing::Values(Container{"clip.avi", "MJPG"},
                                           Container{"clip.mp4", "mp4v"},
                                           Container{"clip.mkv", "XVID"}),
                         [](const auto& info) {
                             std::string name = info.param.file_name;
                             // GoogleTest accepts only letters, digits and '_' in these names, so
                             // "clip.avi" becomes "clip_avi".
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(TempDir, IsRemovedWithItsContents) {
    std::filesystem::path kept;
    {
        TempDir dir;
        // Copied, because path() returns a reference to a member that is gone once the inner scope
        // ends.
        kept = dir.path();
        write_flat_video(dir / "a.avi", RgbColor{1, 2, 3}, 2);
        EXPECT_TRUE(std::filesystem::exists(dir / "a.avi"));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace tondoreel::testing
