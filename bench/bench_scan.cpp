// Times a full extraction against the bare work a scan cannot avoid, in the same run:
//   scan   = VideoProcessor::extract_colors at full speed (cpu_limit 1.0)
//   bare   = the same planned grabs, seeks and reads, each frame shrunk to 16 x 16 with
//            INTER_AREA and turned to RGB, nothing else
//   decode = the same grabs, seeks and reads alone
// The clip is generated here (1080p, mp4v) unless --video names one.
//
// Usage: bench_scan [--video PATH] [--frames N] [--fps F] [--rounds R] [--profile NAME]

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/color/color_profile.h"
#include "core/video/frame_scan.h"
#include "core/video/sampling_plan.h"
#include "core/video/video_metadata.h"
#include "core/video/video_processor.h"
#include "core/video/wedge_pools.h"

namespace {

using namespace tondoreel;
namespace fs = std::filesystem;

struct Options {
    fs::path video;
    int frames = 480;
    double fps = 24.0;
    int rounds = 5;
    std::string profile = "Vibrant";
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--video") {
            options.video = value;
        } else if (key == "--frames") {
            options.frames = std::stoi(value);
        } else if (key == "--fps") {
            options.fps = std::stod(value);
        } else if (key == "--rounds") {
            options.rounds = std::stoi(value);
        } else if (key == "--profile") {
            options.profile = value;
        } else {
            throw std::invalid_argument("Unknown option " + key);
        }
    }
    return options;
}

// Colour bars under a moving gradient and a moving box, with some grain so that the encoder
// and decoder have real work, in the spirit of a test-card source.
void write_test_clip(const fs::path& path, int frames, double fps) {
    const cv::Size size(1920, 1080);
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps, size);
    if (!writer.isOpened()) {
        throw std::runtime_error("Could not write " + path.string());
    }
    const std::vector<cv::Scalar> bars = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0},
                                          {0, 192, 0},     {192, 0, 192}, {0, 0, 192},
                                          {192, 0, 0}};
    cv::Mat frame(size, CV_8UC3);
    cv::Mat grain(size, CV_8UC3);
    cv::RNG rng(12345);
    for (int f = 0; f < frames; ++f) {
        const int bar_width = size.width / static_cast<int>(bars.size());
        for (std::size_t b = 0; b < bars.size(); ++b) {
            frame(cv::Rect(static_cast<int>(b) * bar_width, 0, bar_width, size.height)) = bars[b];
        }
        for (int y = size.height * 2 / 3; y < size.height; ++y) {
            const auto shade = static_cast<std::uint8_t>((y * 3 + f * 5) % 256);
            frame.row(y).setTo(cv::Scalar(shade, 255 - shade, (shade + f) % 256));
        }
        const int x = (f * 17) % (size.width - 300);
        cv::rectangle(frame, cv::Rect(x, 300, 300, 300), cv::Scalar(255, 255, 255), cv::FILLED);
        cv::putText(frame, std::to_string(f), {x + 40, 500}, cv::FONT_HERSHEY_SIMPLEX, 4,
                    cv::Scalar(0, 0, 0), 8);
        rng.fill(grain, cv::RNG::UNIFORM, 0, 12);
        writer.write(frame + grain);
    }
    writer.release();
}

// The planned grabs, seeks and reads, with `per_frame` applied to every frame read.
void walk_plan(const fs::path& path, const std::function<void(const cv::Mat&)>& per_frame) {
    cv::VideoCapture capture(path.string());
    if (!capture.isOpened()) {
        throw std::runtime_error("Could not open " + path.string());
    }
    const double fps = capture.get(cv::CAP_PROP_FPS);
    const auto total = static_cast<std::int64_t>(capture.get(cv::CAP_PROP_FRAME_COUNT));
    const SamplingPlan plan =
        build_sampling_plan(static_cast<double>(total) / fps, fps, total, NUM_WEDGES);
    std::int64_t current = 0;
    cv::Mat frame;
    for (std::int64_t target : plan.frames_needed) {
        if (target - current > MAX_GRAB_GAP) {
            capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(target));
            current = target;
        }
        for (; current < target; ++current) {
            capture.grab();
        }
        if (capture.read(frame) && !frame.empty()) {
            per_frame(frame);
        }
        ++current;
    }
}

double seconds_of(const std::function<void()>& work);
double median(std::vector<double> values);

// Scans once into pools, then times reducing every pool with the profile (median of 5).
double reduction_seconds(const fs::path& video, const SamplingPlan& plan, ProfileType type) {
    const auto source = make_opencv_frame_source();
    if (!source->open(video)) {
        throw std::runtime_error("Could not open video file");
    }
    WedgePools pools(NUM_WEDGES);
    const std::atomic<bool> cancelled{false};
    const Sleeper no_sleep = [](std::chrono::duration<double>) {};
    const ProgressCallback no_progress;
    scan_frames(*source, plan, {.downsample_size = 16, .sleep_time = 0},
                {cancelled, no_sleep, no_progress}, pools);
    source->release();
    const auto profile = get_profile(type);
    std::vector<double> times;
    PixelArray buffer;
    for (int round = 0; round < 5; ++round) {
        times.push_back(seconds_of([&] {
            for (int wedge = 0; wedge < NUM_WEDGES; ++wedge) {
                if (!pools.is_empty(wedge)) {
                    profile->extract(pools.pool(wedge, buffer));
                }
            }
        }));
    }
    return median(times);
}

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A folder of our own for the generated clip, removed however the run ends.
struct ScratchDir {
    fs::path path;
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) {
            fs::remove_all(path, ignored);
        }
    }
};

int run(const Options& options) {
    ScratchDir dir;
    fs::path video = options.video;
    if (video.empty()) {
        dir.path = fs::temp_directory_path() /
                   ("tondoreel-bench-" + std::to_string(std::random_device{}()));
        fs::create_directory(dir.path);
        video = dir.path / "clip.mp4";
        std::printf("Writing %d frames of 1920x1080 at %g fps...\n", options.frames, options.fps);
        const double written =
            seconds_of([&] { write_test_clip(video, options.frames, options.fps); });
        std::printf("  done in %.2f s\n", written);
    }
    const auto metadata = get_video_metadata(video);
    if (!metadata) {
        throw std::runtime_error("Could not open video file");
    }
    const SamplingPlan plan =
        build_sampling_plan(metadata->duration, metadata->fps, metadata->total_frames, NUM_WEDGES);
    const ProfileType profile = profile_type_from_name(options.profile);
    std::printf("%s: %lldx%lld, %lld frames at %g fps; %lld frames to read; profile %s\n",
                video.filename().c_str(), static_cast<long long>(metadata->width),
                static_cast<long long>(metadata->height),
                static_cast<long long>(metadata->total_frames), metadata->fps,
                static_cast<long long>(plan.total_frames_to_read), options.profile.c_str());

    VideoProcessor processor(1.0);
    const auto scan = [&] {
        if (processor.extract_colors(video, profile).size() != NUM_WEDGES) {
            throw std::runtime_error("Extraction gave the wrong number of colours");
        }
    };
    cv::Mat resized;
    cv::Mat rgb;
    const auto bare = [&] {
        walk_plan(video, [&](const cv::Mat& frame) {
            cv::resize(frame, resized, cv::Size(16, 16), 0, 0, cv::INTER_AREA);
            cv::cvtColor(resized, rgb, cv::COLOR_BGR2RGB);
        });
    };
    const auto decode = [&] { walk_plan(video, [](const cv::Mat&) {}); };

    // Warm-up, then rounds in rotating order so that drift in the machine's load is shared.
    decode();
    std::vector<double> scan_s, bare_s, decode_s;
    const std::function<void()> fns[3] = {scan, bare, decode};
    std::vector<double>* times[3] = {&scan_s, &bare_s, &decode_s};
    for (int round = 0; round < options.rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int v = (round + k) % 3;
            times[v]->push_back(seconds_of(fns[v]));
        }
    }
    const double s = median(scan_s), b = median(bare_s), d = median(decode_s);
    std::printf("median of %d rounds: scan %.3f s, bare %.3f s, decode %.3f s\n", options.rounds, s,
                b, d);
    std::vector<double> round_ratios;
    for (std::size_t i = 0; i < scan_s.size(); ++i) {
        round_ratios.push_back(scan_s[i] / bare_s[i]);
    }
    std::printf("scan / bare   = %.3f  (aim: <= 1.05); median of the rounds' own ratios %.3f\n",
                s / b, median(round_ratios));
    std::printf("scan / decode = %.3f\n", s / d);
    std::printf("resize + RGB share of the bare scan = %.1f %%\n", 100 * (b - d) / b);
    const double r = reduction_seconds(video, plan, profile);
    std::printf("reduction alone (%d pools, profile %s) = %.1f ms, %.2f %% of the scan\n",
                NUM_WEDGES, options.profile.c_str(), 1000 * r, 100 * r / s);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of the process: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_scan: %s\n", e.what());
        return 1;
    }
}
