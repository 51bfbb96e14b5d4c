// Finding the picture inside black bars: the kernel on drawn frames, the frames it is looked
// for in, and the crop carried to the video's pixels.
#include "core/video/bar_detection.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/video/bar_probe.h"
#include "core/video/picture_crop.h"
#include "core/video/sampling_plan.h"
#include "fake_frame_source.h"

namespace tondoreel::testing {
namespace {

const cv::Size HD_ISH(320, 180);
const cv::Rect LETTERBOX(0, 22, 320, 136);   // a scope film in 16:9: 24 % bars
const cv::Rect PILLARBOX(40, 0, 240, 180);   // 4:3 in 16:9
const cv::Rect WINDOWBOX(40, 22, 240, 136);  // both

// A frame of `size`, black but for `picture`, which shows a lit gradient of `hue` there.
cv::Mat barred(cv::Size size, cv::Rect picture, int hue = 0) {
    cv::Mat frame(size, CV_8UC3, cv::Scalar::all(0));
    cv::Mat inside = frame(picture);
    for (int y = 0; y < inside.rows; ++y) {
        for (int x = 0; x < inside.cols; ++x) {
            inside.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>((hue * 40 + x) % 256), static_cast<uchar>(60 + y),
                          static_cast<uchar>(200 - y));
        }
    }
    return frame;
}

std::vector<cv::Mat> several(cv::Rect picture, int count = 5) {
    std::vector<cv::Mat> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        frames.push_back(barred(HD_ISH, picture, i));
    }
    return frames;
}

struct Bars {
    const char* name;
    cv::Rect picture;
};

class BarsOfEveryKind : public ::testing::TestWithParam<Bars> {};

TEST_P(BarsOfEveryKind, LeaveThePictureInside) {
    const cv::Rect picture = GetParam().picture;
    EXPECT_EQ(find_picture(several(picture)), picture);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BarsOfEveryKind,
                         ::testing::Values(Bars{"letterbox", LETTERBOX},
                                           Bars{"pillarbox", PILLARBOX},
                                           Bars{"windowbox", WINDOWBOX},
                                           Bars{"lopsided", cv::Rect(0, 30, 310, 140)},
                                           Bars{"none", cv::Rect(cv::Point(), HD_ISH)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarDetection, ADarkSceneIsNeverCroppedAway) {
    std::vector<cv::Mat> frames = several(LETTERBOX);
    // A night scene: the picture black but for a lit strip in its middle rows and columns.
    cv::Mat night(HD_ISH, CV_8UC3, cv::Scalar::all(0));
    night(cv::Rect(100, 80, 120, 20)).setTo(cv::Scalar(90, 140, 200));
    frames.push_back(night);
    // A fade to black looks like bars everywhere, and says nothing against any other frame.
    frames.emplace_back(HD_ISH, CV_8UC3, cv::Scalar::all(0));
    EXPECT_EQ(find_picture(frames), LETTERBOX);

    // Frames that are all dark where the picture is dark leave the lit part alone: with the
    // night scene as the only frame, its black would be taken for bars.
    EXPECT_EQ(find_picture(std::vector<cv::Mat>{night}), cv::Rect(100, 80, 120, 20));
}

TEST(BarDetection, BlackThroughoutKeepsTheWholeFrame) {
    const std::vector<cv::Mat> frames(3, cv::Mat(HD_ISH, CV_8UC3, cv::Scalar::all(0)));
    EXPECT_EQ(find_picture(frames), cv::Rect(cv::Point(), HD_ISH));
}

TEST(BarDetection, NoiseAndCodedBlackStayBars) {
    std::vector<cv::Mat> frames = several(LETTERBOX);
    cv::RNG random(7);
    for (cv::Mat& frame : frames) {
        // Limited-range black read as full range, ringing of a lossy codec.
        cv::Mat top = frame(cv::Rect(0, 0, 320, 22));
        random.fill(top, cv::RNG::UNIFORM, 0, BAR_DARK_LEVEL + 1);
        // Stray bright pixels, one per cent of each row of the bottom bar.
        for (int y = 158; y < 180; ++y) {
            for (int i = 0; i < 3; ++i) {
                frame.at<cv::Vec3b>(y, random.uniform(0, 320)) = cv::Vec3b(255, 255, 255);
            }
        }
    }
    EXPECT_EQ(find_picture(frames), LETTERBOX);
}

TEST(BarDetection, ABarEndsWhereAnyFrameShowsSomethingInIt) {
    std::vector<cv::Mat> frames = several(LETTERBOX);
    // A subtitle in the bottom bar of one frame, rows 165 to 169: the rows below it are bar,
    // the subtitle's rows and the bar above them are kept.
    frames[2](cv::Rect(100, 165, 120, 5)).setTo(cv::Scalar::all(230));
    EXPECT_EQ(find_picture(frames), cv::Rect(0, 22, 320, 148));
}

TEST(BarDetection, ThinBlackEdgesAreNoBars) {
    // One black row of 180 (under 1 %): an encoder's padding, left alone. Two rows are a bar.
    EXPECT_EQ(find_picture(several(cv::Rect(0, 1, 320, 179))), cv::Rect(0, 0, 320, 180));
    EXPECT_EQ(find_picture(several(cv::Rect(0, 2, 320, 178))), cv::Rect(0, 2, 320, 178));
    // Three black columns of 320 are under 1 % too; four are not.
    EXPECT_EQ(find_picture(several(cv::Rect(0, 0, 317, 180))), cv::Rect(0, 0, 320, 180));
    EXPECT_EQ(find_picture(several(cv::Rect(4, 0, 316, 180))), cv::Rect(4, 0, 316, 180));
}

TEST(BarDetection, LooksOnlyAtFramesLikeTheFirst) {
    EXPECT_EQ(find_picture(std::vector<cv::Mat>{}), std::nullopt);
    EXPECT_EQ(find_picture(std::vector<cv::Mat>{cv::Mat()}), std::nullopt);
    EXPECT_EQ(find_picture(std::vector<cv::Mat>{cv::Mat(HD_ISH, CV_8UC1, cv::Scalar(0))}),
              std::nullopt);
    std::vector<cv::Mat> frames = several(LETTERBOX, 2);
    frames.push_back(barred(cv::Size(160, 90), cv::Rect(0, 0, 160, 90)));  // another size
    frames.emplace_back(HD_ISH, CV_8UC4, cv::Scalar::all(200));            // another type
    EXPECT_EQ(find_picture(frames), LETTERBOX);
}

// A minute at 30 fps: 360 planned frames, every fifth (one less where the product truncates).
const SamplingPlan MINUTE = build_sampling_plan(60, 30, 1800, 360);
const std::vector<std::int64_t> MINUTE_DETECTION_FRAMES = [] {
    std::vector<std::int64_t> frames;
    // The middles of seven equal parts of the 360.
    for (const std::size_t index : {25, 77, 128, 180, 231, 282, 334}) {
        frames.push_back(MINUTE.frames_needed.at(index));
    }
    return frames;
}();

TEST(BarDetectionFrames, AreSpreadOverThePlannedFrames) {
    ASSERT_EQ(MINUTE.frames_needed.size(), 360U);
    EXPECT_EQ(MINUTE_DETECTION_FRAMES,
              (std::vector<std::int64_t>{124, 384, 640, 900, 1155, 1410, 1670}));
    EXPECT_EQ(bar_detection_frames(MINUTE), MINUTE_DETECTION_FRAMES);

    // Over a stretch, they lie inside it.
    const SamplingPlan stretch = build_sampling_plan(600, 24, 14400, 360, {60, 420});
    for (const std::int64_t frame : bar_detection_frames(stretch)) {
        EXPECT_GE(frame, 60 * 24);
        EXPECT_LT(frame, 420 * 24);
    }

    // A plan of fewer frames gives each of them once.
    EXPECT_EQ(bar_detection_frames(build_sampling_plan(3.0 / 24, 24, 3, 360)),
              (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(bar_detection_frames(build_sampling_plan(1.0 / 24, 24, 1, 360)),
              (std::vector<std::int64_t>{0}));
}

TEST(BarDetectionFrames, AreReadThroughSeeksAndStopWithTheExtraction) {
    auto video = std::make_shared<FakeVideo>();
    video->fps = 30;
    video->frame_count = 1800;
    video->failing_frames = {384};  // the others still tell
    FakeFrameSource source(video);
    ASSERT_TRUE(source.open("clip.mp4"));
    const SamplingPlan& plan = MINUTE;
    const std::optional<PictureCrop> crop = find_picture_crop(source, plan, {});
    EXPECT_EQ(video->seeks, MINUTE_DETECTION_FRAMES);
    EXPECT_EQ(video->reads, MINUTE_DETECTION_FRAMES);
    ASSERT_TRUE(crop.has_value());
    EXPECT_TRUE(crop->whole_frame());  // flat frames have no bars

    int asked = 0;
    video->seeks.clear();
    EXPECT_EQ(find_picture_crop(source, plan, [&asked] { return ++asked > 2; }), std::nullopt);
    EXPECT_EQ(video->seeks.size(), 2U);

    video->failing_frames = {MINUTE_DETECTION_FRAMES.begin(), MINUTE_DETECTION_FRAMES.end()};
    EXPECT_EQ(find_picture_crop(source, plan, {}), std::nullopt);  // nothing could be read
}

TEST(PictureCropOfFrames, CropsOnlyFramesOfItsSize) {
    const PictureCrop crop{.frame = HD_ISH, .picture = LETTERBOX};
    EXPECT_FALSE(crop.whole_frame());
    const cv::Mat frame = barred(HD_ISH, LETTERBOX);
    const cv::Mat picture = picture_of(frame, crop);
    EXPECT_EQ(picture.size(), LETTERBOX.size());
    EXPECT_EQ(picture.data, frame(LETTERBOX).data);  // a view, not a copy
    const cv::Mat other(cv::Size(640, 360), CV_8UC3, cv::Scalar::all(9));
    EXPECT_EQ(picture_of(other, crop).size(), other.size());
}

TEST(PictureCropOfFrames, IsGivenInTheVideosPixels) {
    const PictureCrop crop{.frame = HD_ISH, .picture = WINDOWBOX};
    EXPECT_EQ(in_video_pixels(crop, 320, 180), (VideoRect{40, 22, 240, 136}));
    // A reading that hands the scan 128 x 128 pictures of a 1920 x 1080 video: scaled back,
    // widened to whole pixels.
    const PictureCrop shrunk{.frame = cv::Size(128, 128), .picture = cv::Rect(0, 15, 128, 98)};
    EXPECT_EQ(in_video_pixels(shrunk, 1920, 1080), (VideoRect{0, 126, 1920, 828}));
}

}  // namespace
}  // namespace tondoreel::testing
