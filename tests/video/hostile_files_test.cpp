// Files a user can drop on the program that are not what they claim to be. Each either fails
// with a clear message or, where some frames can be read, gives every wedge a colour: the
// frames' own, and black where nothing could be read. None may crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

const RgbColor CLIP_COLOR{180, 60, 60};

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string random_bytes(std::size_t count) {
    std::mt19937 generator(20240611);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Frames of one colour with a little grain, so that every frame carries real data and half the
// file holds about half the frames; the grain leaves each wedge's Median at the colour.
fs::path write_grainy_clip(const fs::path& path, const char* fourcc, int frames) {
    cv::VideoWriter writer(path.string(),
                           cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), 24,
                           cv::Size(160, 120));
    if (!writer.isOpened()) {
        throw std::runtime_error("Could not write " + path.string());
    }
    const cv::Mat flat(120, 160, CV_8UC3, cv::Scalar(CLIP_COLOR.b, CLIP_COLOR.g, CLIP_COLOR.r));
    cv::RNG rng(7);
    cv::Mat grain(120, 160, CV_8SC3);
    cv::Mat frame;
    for (int f = 0; f < frames; ++f) {
        rng.fill(grain, cv::RNG::UNIFORM, -6, 7);
        cv::add(flat, grain, frame, cv::noArray(), CV_8UC3);
        writer.write(frame);
    }
    writer.release();
    return path;
}

void cut_in_half(const fs::path& path) {
    fs::resize_file(path, fs::file_size(path) / 2);
}

struct Outcome {
    std::vector<RgbColor> colors;
    std::string error;  // empty when colours came back
};

Outcome extract(const fs::path& path) {
    VideoProcessor processor(1.0);
    Outcome outcome;
    try {
        outcome.colors = processor.extract_colors(path, ProfileType::MEDIAN);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

bool is_black(RgbColor c) {
    return c == RgbColor{0, 0, 0};
}

bool near(RgbColor a, RgbColor b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// How one hostile file is made (nothing when a tool it needs is missing) and what it must give.
struct Hostile {
    const char* name;
    std::function<std::optional<fs::path>(const fs::path& dir)> make;
    bool some_frames_readable;  // false: "Could not open video file"
};

std::string hostile_name(const ::testing::TestParamInfo<Hostile>& info) {
    return info.param.name;
}

class HostileFile : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, GivesAClearErrorOrTheReadableFramesColoursAndBlackForTheRest) {
    TempDir dir;
    const std::optional<fs::path> path = GetParam().make(dir.path());
    if (!path) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const Outcome outcome = extract(*path);
    if (!GetParam().some_frames_readable) {
        EXPECT_EQ(outcome.error, "Could not open video file");
        EXPECT_TRUE(outcome.colors.empty());
        return;
    }
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.colors.size(), 360u);
    // The frames before the cut give their colour, every wedge after it is black.
    const auto first_black = std::find_if(outcome.colors.begin(), outcome.colors.end(), is_black);
    const auto readable = static_cast<std::size_t>(first_black - outcome.colors.begin());
    EXPECT_GT(readable, 360u / 5) << "too few wedges read";
    EXPECT_LT(readable, 360u * 4 / 5) << "too many wedges read";
    for (std::size_t wedge = 0; wedge < 360; ++wedge) {
        const RgbColor c = outcome.colors[wedge];
        if (wedge < readable) {
            EXPECT_TRUE(near(c, CLIP_COLOR)) << "wedge " << wedge << ": " << c;
        } else {
            EXPECT_TRUE(is_black(c)) << "wedge " << wedge << ": " << c;
        }
    }
}

std::optional<fs::path> written(const fs::path& path, const std::string& bytes) {
    write_bytes(path, bytes);
    return path;
}

std::string tiny_png() {
    std::vector<std::uint8_t> png;
    cv::imencode(".png", cv::Mat(4, 4, CV_8UC3, cv::Scalar(60, 60, 180)), png);
    return std::string(png.begin(), png.end());
}

// An MP4 cut in half with its index at the start (the index still lists every frame).
std::optional<fs::path> cut_mp4_indexed_first(const fs::path& dir) {
    const fs::path plain = write_grainy_clip(dir / "plain.mp4", "mp4v", 96);
    const fs::path path = dir / "cut_faststart.mp4";
    if (!run_ffmpeg(
            {"-i", plain.string(), "-c", "copy", "-movflags", "+faststart", path.string()})) {
        return std::nullopt;
    }
    cut_in_half(path);
    return path;
}

std::optional<fs::path> audio_only(const fs::path& dir) {
    const fs::path path = dir / "song.mp4";
    if (!run_ffmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", path.string()})) {
        return std::nullopt;
    }
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFile,
    ::testing::Values(
        Hostile{"zero_bytes", [](const fs::path& d) { return written(d / "empty.mp4", ""); },
                false},
        Hostile{"text_named_mp4",
                [](const fs::path& d) { return written(d / "notes.mp4", "not a video\n"); }, false},
        Hostile{"png_named_mp4",
                [](const fs::path& d) { return written(d / "picture.mp4", tiny_png()); }, false},
        // The writer puts the index after the frames: half a file has none.
        Hostile{"mp4_cut_in_half_index_at_end",
                [](const fs::path& d) -> std::optional<fs::path> {
                    const fs::path path = write_grainy_clip(d / "cut.mp4", "mp4v", 96);
                    cut_in_half(path);
                    return path;
                },
                false},
        Hostile{"mp4_cut_in_half_index_at_start", cut_mp4_indexed_first, true},
        Hostile{"random_bytes_named_mkv",
                [](const fs::path& d) { return written(d / "noise.mkv", random_bytes(65536)); },
                false},
        Hostile{"audio_only", audio_only, false},
        // The AVI header counts all 96 frames; only the first half are left.
        Hostile{"avi_claiming_more_frames_than_it_holds",
                [](const fs::path& d) -> std::optional<fs::path> {
                    const fs::path path = write_grainy_clip(d / "short.avi", "MJPG", 96);
                    cut_in_half(path);
                    return path;
                },
                true},
        Hostile{"dangling_symbolic_link",
                [](const fs::path& d) -> std::optional<fs::path> {
                    fs::create_symlink(d / "gone.mp4", d / "link.mp4");
                    return d / "link.mp4";
                },
                false},
        Hostile{"folder_named_like_a_video",
                [](const fs::path& d) -> std::optional<fs::path> {
                    fs::create_directory(d / "Trip.mov");
                    return d / "Trip.mov";
                },
                false}),
    hostile_name);

}  // namespace
}  // namespace tondoreel::testing
