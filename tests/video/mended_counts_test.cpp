// Valid files whose containers make too much or too little of their length, read completely:
// the same stream remuxed into MP4, whose container states its frame count, is the reference.
// Each of these once gave black wedges (or no palette at all); a file that really lost its
// tail still gets black past its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "temp_dir.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

struct Sibling {
    std::string name;
    std::string file;
    std::vector<std::string> encoding;  // ffmpeg's arguments after the test card
    std::vector<std::string> remux;     // ffmpeg's arguments for the file from the MP4
};

std::ostream& operator<<(std::ostream& out, const Sibling& s) {
    return out << s.name;
}

const std::vector<std::string> CARD = {"-f", "lavfi", "-i", "testsrc2=s=96x64:r=24:d=5"};

const std::vector<Sibling> SIBLINGS = {
    // Timestamps from 10 s on: Matroska's duration, counted from zero, is 15 s.
    {"late_start_mkv",
     "late.mkv",
     {"-c:v", "libx264", "-pix_fmt", "yuv420p"},
     {"-c", "copy", "-output_ts_offset", "10"}},
    // Twice the rate for the first 4 s, then a third of it: Matroska guesses 30 fps for all.
    {"variable_rate_mkv",
     "vfr.mkv",
     {"-vf", "setpts='if(lt(N,48),N/48,1+(N-48)/8)/TB'", "-fps_mode", "vfr", "-c:v", "libx264",
      "-pix_fmt", "yuv420p"},
     {"-c", "copy"}},
    // MPEG-2 video as it comes, with no container to state a duration (".mpg" of camcorders).
    {"elementary_mpeg2",
     "raw.mpg",
     {"-c:v", "mpeg2video", "-q:v", "3"},
     {"-c", "copy", "-f", "mpeg2video"}},
};

class MendedCount : public ::testing::TestWithParam<Sibling> {};

TEST_P(MendedCount, ReadsEveryFrameWithTheColoursOfItsMp4Sibling) {
    TempDir dir;
    const fs::path mp4 = dir / "sibling.mp4";
    const fs::path file = dir / GetParam().file;
    std::vector<std::string> encode = CARD;
    encode.insert(encode.end(), GetParam().encoding.begin(), GetParam().encoding.end());
    encode.push_back(mp4.string());
    if (!run_ffmpeg(encode)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    std::vector<std::string> remux = {"-i", mp4.string()};
    remux.insert(remux.end(), GetParam().remux.begin(), GetParam().remux.end());
    remux.push_back(file.string());
    ASSERT_TRUE(run_ffmpeg(remux));

    for (const ProfileType profile : {ProfileType::AVERAGE, ProfileType::MEDIAN}) {
        VideoProcessor processor(1.0);
        const Extraction reference = processor.extract(mp4, profile);
        const Extraction extraction = processor.extract(file, profile);
        ASSERT_TRUE(reference.report.all_frames_read());
        EXPECT_TRUE(extraction.report.empty_wedges.empty());
        EXPECT_EQ(extraction.report.frames_planned, reference.report.frames_planned);
        EXPECT_EQ(extraction.report.frames_read, reference.report.frames_read);
        EXPECT_EQ(extraction.colors, reference.colors);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MendedCount, ::testing::ValuesIn(SIBLINGS),
                         [](const ::testing::TestParamInfo<Sibling>& info) {
                             return info.param.name;
                         });

// A Matroska file cut in half keeps the length its header states: its packets end long before
// it, so the frames that were lost stay black rather than the rest being spread over the disc.
TEST(MendedCount, MatroskaThatLostItsTailKeepsItsLength) {
    TempDir dir;
    const fs::path whole = dir / "whole.mkv";
    std::vector<std::string> encode = CARD;
    encode.insert(encode.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", whole.string()});
    if (!run_ffmpeg(encode)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path cut = dir / "cut.mkv";
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    VideoProcessor processor(1.0);
    const Extraction extraction = processor.extract(cut, ProfileType::AVERAGE);
    EXPECT_EQ(extraction.report.frames_planned, 120);
    EXPECT_LT(extraction.report.frames_read, 90);
    ASSERT_FALSE(extraction.report.empty_wedges.empty());
    EXPECT_EQ(extraction.report.empty_wedges.back(), NUM_WEDGES - 1);
}

}  // namespace
}  // namespace tondoreel::testing
