// A QuickTime file whose sample table claims more frames than its ten seconds hold. Claims a
// little too large keep the colours of the frames that are there and black past the end; an
// absurd claim fails, naming both numbers, after reading no more than it must.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/video/sampling_plan.h"
#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

const RgbColor CLIP_COLOR{180, 60, 60};
constexpr std::int64_t REAL_FRAMES = 240;  // 10 s at 24 fps

bool near(RgbColor a, RgbColor b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// Ten seconds of CLIP_COLOR at 24 fps, MPEG-4 part 2 in a QuickTime file; false without ffmpeg.
bool write_clip(const fs::path& path) {
    return run_ffmpeg({"-f", "lavfi", "-i", "color=c=0xB43C3C:size=64x48:rate=24:duration=10",
                       "-c:v", "mpeg4", "-q:v", "2", "-f", "mov", path.string()});
}

struct Claim {
    std::uint32_t frames;
    std::string error;  // empty: colours come back
};

class OverclaimedLength : public ::testing::TestWithParam<Claim> {};

TEST_P(OverclaimedLength, KeepsTheFramesThereOrFailsNamingBothNumbers) {
    TempDir dir;
    const fs::path path = dir / "claims.mov";
    if (!write_clip(path)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    patch_mov_sample_count(path, GetParam().frames);
    VideoProcessor processor(1.0);
    Extraction extraction;
    std::string error;
    try {
        extraction = processor.extract(path, ProfileType::MEDIAN);
    } catch (const std::exception& e) {
        error = e.what();
    }
    ASSERT_EQ(error, GetParam().error);
    if (!error.empty()) {
        return;
    }
    const std::int64_t claimed = GetParam().frames;
    const SamplingPlan plan =
        build_sampling_plan(static_cast<double>(claimed) / 24, 24, claimed, NUM_WEDGES);
    ASSERT_EQ(extraction.colors.size(), static_cast<std::size_t>(NUM_WEDGES));
    std::int64_t readable = 0;
    for (std::int64_t frame : plan.frames_needed) {
        readable += frame < REAL_FRAMES ? 1 : 0;
    }
    for (std::size_t wedge = 0; wedge < extraction.colors.size(); ++wedge) {
        const RgbColor c = extraction.colors[wedge];
        if (plan.wedge_frame_map[wedge].front() < REAL_FRAMES) {
            EXPECT_TRUE(near(c, CLIP_COLOR)) << "wedge " << wedge << ": " << c;
        } else {
            EXPECT_EQ(c, (RgbColor{0, 0, 0})) << "wedge " << wedge;
        }
    }
    EXPECT_EQ(extraction.report.frames_planned, plan.total_frames_to_read);
    EXPECT_EQ(extraction.report.frames_read, readable);
}

INSTANTIATE_TEST_SUITE_P(
    SampleCounts, OverclaimedLength,
    ::testing::Values(Claim{240, ""}, Claim{250, ""}, Claim{480, ""}, Claim{960, ""},
                      Claim{24000, ""}, Claim{240000, ""},
                      Claim{240001, "Video reports 240001 frames, but its stream ends after 240"},
                      Claim{2500000, "Video reports 2500000 frames, but its stream ends after 240"},
                      Claim{2147483648U,
                            "Video reports 2147483648 frames, but its stream ends after 240"}),
    [](const ::testing::TestParamInfo<Claim>& info) {
        return "claims_" + std::to_string(info.param.frames) + "_frames";
    });

}  // namespace
}  // namespace tondoreel::testing
