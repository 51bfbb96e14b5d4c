// Damaged files whose decoder fails as if the video had ended, although frames after the damage
// can still be read by reading on. Every wedge must get exactly the colour that reading every
// planned frame through a plain capture gives: counting the stream's packets may only spare
// reads that could not have delivered a frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/color/color_profile.h"
#include "core/video/sampling_plan.h"
#include "core/video/stream_extent.h"
#include "core/video/video_metadata.h"
#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Where the payload of the top-level box `type` lies in a QuickTime/MP4 file.
std::pair<std::size_t, std::size_t> box_payload(const std::string& bytes, const std::string& type) {
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i) {
            size =
                (size << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        }
        std::size_t header = 8;
        if (size == 1) {
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = (size << 8) |
                       static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
            }
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        if (bytes.compare(at + 4, 4, type) == 0) {
            return {at + header, static_cast<std::size_t>(size) - header};
        }
        at += static_cast<std::size_t>(size);
    }
    throw std::runtime_error("no " + type + " box");
}

// A changing picture with sound, so that every wedge has its own colour and the container
// interleaves two streams.
void write_source_clip(const fs::path& path, const std::vector<std::string>& codec_args) {
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=24:duration=10",
                                  "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
                                  "-g", "24"};
    args.insert(args.end(), codec_args.begin(), codec_args.end());
    args.push_back(path.string());
    if (!run_ffmpeg(args)) {
        throw std::runtime_error("ffmpeg is not installed");
    }
}

struct Damage {
    std::string name;
    std::string file;
    std::vector<std::string> codec_args;
    // Payload region damaged, as shares of the media data (MP4) or of the file (others).
    double zero_from = 0;
    double zero_share = 0;
    double cut_after = -1;      // cut this share of the media data after the zeroed stretch
    std::size_t insert_at = 0;  // bytes of junk inserted this far into the movie list
    // The decoder's threads conceal this damage differently from one opening to the next, so
    // that two scans of the same file, ours or the plain one, may give different colours.
    bool concealment_varies = false;

    friend void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }
};

void damage(const fs::path& path, const Damage& d) {
    std::string bytes = read_all(path);
    std::size_t from = 0;
    std::size_t size = bytes.size();
    if (path.extension() == ".mp4") {
        std::tie(from, size) = box_payload(bytes, "mdat");
    } else if (path.extension() == ".avi" && d.insert_at > 0) {
        const std::size_t movi = bytes.find("movi");
        ASSERT_NE(movi, std::string::npos);
        bytes.insert(movi + 4 + d.insert_at, std::string(2048, '\x5a'));
        write_all(path, bytes);
        return;
    }
    const auto start = from + static_cast<std::size_t>(d.zero_from * static_cast<double>(size));
    const auto length = static_cast<std::size_t>(d.zero_share * static_cast<double>(size));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), length, '\0');
    if (d.cut_after >= 0) {
        bytes.resize(start + length +
                     static_cast<std::size_t>(d.cut_after * static_cast<double>(size)));
    }
    write_all(path, bytes);
}

struct ReferenceScan {
    std::vector<RgbColor> colors;
    std::int64_t frames_read = 0;
    std::vector<int> empty_wedges;
};

// The scan as plainly as it can be written: every planned frame, in order, grabbed across gaps
// up to 50 and sought beyond, through OpenCV's capture itself.
ReferenceScan read_every_planned_frame(const fs::path& path, ProfileType type) {
    const std::optional<VideoMetadata> metadata = get_video_metadata(path);
    if (!metadata) {
        throw std::runtime_error("no metadata");
    }
    const SamplingPlan plan =
        build_sampling_plan(metadata->duration, metadata->fps, metadata->total_frames, NUM_WEDGES);
    cv::VideoCapture capture(fs::absolute(path).string());
    std::vector<PixelArray> pools(NUM_WEDGES);
    ReferenceScan result;
    std::int64_t current = 0;
    cv::Mat frame;
    cv::Mat small;
    cv::Mat rgb;
    for (const std::int64_t target : plan.frames_needed) {
        const std::int64_t gap = target - current;
        if (gap > 50) {
            capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(target));
            current = target;
        } else {
            for (std::int64_t i = 0; i < gap; ++i, ++current) {
                capture.grab();
            }
        }
        if (capture.read(frame) && !frame.empty()) {
            ++result.frames_read;
            cv::resize(frame, small, cv::Size(16, 16), 0, 0, cv::INTER_AREA);
            cv::cvtColor(small, rgb, cv::COLOR_BGR2RGB);
            const auto* begin = rgb.ptr<Pixel>(0);
            for (const int wedge : plan.frame_to_wedges.of(target)) {
                auto& pool = pools[static_cast<std::size_t>(wedge)];
                pool.insert(pool.end(), begin, begin + 256);
            }
        }
        ++current;
    }
    const auto profile = get_profile(type);
    for (std::size_t wedge = 0; wedge < pools.size(); ++wedge) {
        const PixelArray& pool = pools[wedge];
        result.colors.push_back(pool.empty() ? RgbColor{0, 0, 0} : profile->extract(pool));
        if (pool.empty()) {
            result.empty_wedges.push_back(static_cast<int>(wedge));
        }
    }
    return result;
}

class DamagedStream : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStream, EveryWedgeHasTheColourOfReadingEveryPlannedFrame) {
    const Damage& d = GetParam();
    TempDir dir;
    const fs::path path = dir / d.file;
    try {
        write_source_clip(path, d.codec_args);
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << e.what();
    }
    damage(path, d);

    const ReferenceScan reference = read_every_planned_frame(path, ProfileType::MEDIAN);
    ASSERT_GT(reference.frames_read, 0) << "the fixture must keep some readable frames";
    // Where the damage is concealed differently from run to run (known, or seen in a second
    // plain reading), only which wedges get a frame can be compared.
    const bool stable =
        !d.concealment_varies &&
        read_every_planned_frame(path, ProfileType::MEDIAN).colors == reference.colors;

    VideoProcessor processor(1.0);
    int measures = 0;
    processor.set_stream_measure([&](const fs::path& p, double fps, const ReadingStop& stop) {
        ++measures;
        return measure_stream_extent(p, fps, stop);
    });
    const Extraction extraction = processor.extract(path, ProfileType::MEDIAN);
    EXPECT_EQ(extraction.report.frames_read, reference.frames_read);
    EXPECT_EQ(extraction.report.empty_wedges, reference.empty_wedges);
    if (stable) {
        EXPECT_EQ(extraction.colors, reference.colors);
    }
    std::cout << GetParam().name << ": " << reference.frames_read << " frames read, "
              << reference.empty_wedges.size() << " wedges black"
              << (measures > 0 ? ", stream measured" : "") << (stable ? "" : ", unstable colours")
              << "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedStream,
    ::testing::Values(
        // Faststart MP4s (index first, so it lists frames the damage and the cut took away).
        Damage{"mp4_zeroed_20_10_cut_3",
               "a.mp4",
               {"-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"},
               0.20,
               0.10,
               0.03},
        Damage{"mp4_zeroed_40_20_cut_8",
               "b.mp4",
               {"-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"},
               0.40,
               0.20,
               0.08},
        Damage{"mp4_zeroed_35_30_cut_15",
               "c.mp4",
               {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"},
               0.35,
               0.30,
               0.15},
        Damage{"mp4_zeroed_65_25_cut_5",
               "d.mp4",
               {"-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"},
               0.65,
               0.25,
               0.05},
        // An AVI with junk inserted into its movie list, so its index points beside the chunks.
        Damage{"avi_junk_in_movie_list",
               "e.avi",
               {"-c:v", "mpeg4", "-c:a", "pcm_s16le"},
               0,
               0,
               -1,
               40000,
               true},
        // VP9 and Opus in WebM with a zeroed stretch.
        Damage{"webm_zeroed_30_25",
               "f.webm",
               {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"},
               0.30,
               0.25}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace
}  // namespace tondoreel::testing
