// What the colour readings cost against the plain reading of the same file, side by side in one
// run: a 1080p and a 4K HEVC 10-bit PQ clip and a 1080p HLG one, each extracted (360 wedges,
// full speed) plainly (our reader and the plain conversion), tone-mapped and with shown colours
// (each as a run asks for it: the same reader with the reading's converter), and plainly through
// OpenCV's capture, the reader of earlier versions, in rotating order within every round. The
// ratio is the median time of a reading over the median time of the plain one; the goal is at
// most 1.15.
//
// Usage: bench_color_reading [--rounds R] [--seconds S]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/picture/frame_converter.h"
#include "core/video/video_processor.h"
#include "opencv_frame_source.h"

namespace {

using namespace tondoreel;
namespace fs = std::filesystem;

constexpr double GOAL = 1.15;

struct Clip {
    const char* name;
    const char* size;
    const char* transfer;  // zimg's and x265's name of the curve
};

fs::path make_clip(const fs::path& folder, const Clip& clip, int seconds) {
    fs::path path = folder / (std::string(clip.name) + ".mkv");
    const std::string command =
        std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=") + clip.size +
        ":rate=30:duration=" + std::to_string(seconds) +
        " -vf 'zscale=tin=709:min=709:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
        "zscale=p=2020:t=" +
        clip.transfer +
        ":m=2020_ncl:r=limited:npl=203,format=yuv420p10le' "
        "-c:v libx265 -preset ultrafast -x265-params log-level=error:colorprim=bt2020:"
        "transfer=" +
        clip.transfer + ":colormatrix=bt2020nc -color_primaries bt2020 -color_trc " +
        clip.transfer + " -colorspace bt2020nc '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "Could not make %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

struct Reading {
    const char* name;
    ColorReading reading;
    ColorRequest request;  // as the run asks for it
    bool through_opencv;   // OpenCV's capture instead of our reader
};

const Reading READINGS[] = {
    {"plain", ColorReading::plain, {.tone_map_hdr = false, .shown_colors = false}, false},
    // What the reader of earlier versions cost for the same colours.
    {"OpenCV plain", ColorReading::plain, {.tone_map_hdr = false, .shown_colors = false}, true},
    {"tone-mapped",
     ColorReading::tone_mapped,
     {.tone_map_hdr = true, .shown_colors = false},
     false},
    {"shown", ColorReading::shown, {.tone_map_hdr = false, .shown_colors = true}, false},
};

double seconds_of(const fs::path& clip, const Reading& r) {
    VideoProcessor processor(1.0);
    processor.set_color_request(r.request);
    if (r.through_opencv) {
        processor.set_frame_source_factory(
            [](const ReadingStop&) { return make_opencv_frame_source(); });
    }
    const auto start = std::chrono::steady_clock::now();
    const Extraction extraction = processor.extract(clip, ProfileType::VIBRANT, NUM_WEDGES, {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A reading that failed some frames would be cheap for the wrong reason.
    if (extraction.colors.size() != NUM_WEDGES || !extraction.report.all_frames_read() ||
        extraction.reading != r.reading) {
        std::fprintf(stderr, "%s read %lld of %lld frames\n", r.name,
                     static_cast<long long>(extraction.report.frames_read),
                     static_cast<long long>(extraction.report.frames_planned));
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    int seconds = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (key == "--seconds") {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const fs::path folder = fs::temp_directory_path() / "tondoreel-bench-color-reading";
    fs::create_directories(folder);
    const Clip clips[] = {{"hevc10_pq_1080p", "1920x1080", "smpte2084"},
                          {"hevc10_pq_4k", "3840x2160", "smpte2084"},
                          {"hevc10_hlg_1080p", "1920x1080", "arib-std-b67"}};
    std::printf("%-18s %-12s %10s %8s\n", "clip", "reading", "median s", "ratio");
    std::vector<std::string> summaries;
    for (const Clip& clip : clips) {
        const fs::path path = make_clip(folder, clip, seconds);
        std::vector<std::vector<double>> times(std::size(READINGS));
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t k = 0; k < std::size(READINGS); ++k) {
                const std::size_t which =
                    (k + static_cast<std::size_t>(round)) % std::size(READINGS);
                times[which].push_back(seconds_of(path, READINGS[which]));
            }
        }
        const double plain = median(times[0]);
        for (std::size_t k = 0; k < std::size(READINGS); ++k) {
            const double ratio = median(times[k]) / plain;
            std::printf("%-18s %-12s %10.3f %8.3f\n", clip.name, READINGS[k].name, median(times[k]),
                        ratio);
            if (READINGS[k].reading != ColorReading::plain) {
                char line[200];
                std::snprintf(line, sizeof line,
                              "@summary|Colour reading, %s: %s / plain|%.3f|<= %.2f|%s", clip.name,
                              READINGS[k].name, ratio, GOAL, ratio <= GOAL ? "met" : "NOT met");
                summaries.emplace_back(line);
            }
        }
        fs::remove(path);
    }
    for (const std::string& line : summaries) {
        std::printf("%s\n", line.c_str());
    }
    fs::remove_all(folder);
    return 0;
}
