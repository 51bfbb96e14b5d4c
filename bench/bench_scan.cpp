// How much a full extraction costs beyond the decoding it cannot avoid, measured side by side in
// one run, and how much memory a long scan holds.
//
// For each generated 1080p clip four runs are timed, in rotating order within every round:
//   decode = the planned grabs, seeks and reads alone
//   bare   = the same, each frame read shrunk to 16 x 16 with INTER_AREA and turned to RGB
//   serial = the whole extraction with every frame shrunk on the calling thread
//   scan   = VideoProcessor::extract_colors at full speed (cpu_limit 1.0), which shrinks each
//            frame on a second thread while the next one decodes
// The 30 fps clip is read with the usual 360 wedges (short gaps, crossed by grabbing). A 60 fps
// clip would need over 18,000 frames before 360 wedges are more than 50 frames apart, so it is
// read with one wedge per second of clip instead: every read but the first follows a seek.
//
// The memory part scans 7,200 frames (the most any video needs with 360 wedges) twice: from a
// scripted source of small frames, which shows what the scan itself holds, and from a generated
// 320 x 240 clip of two hours at 1 fps through the real decoder; then each 1080p clip once, to
// show what a 1080p decoder and its frames add.
//
// The machines are shared: the load average is printed before and after, and "cores" (processor
// time over wall time) shows how much of the two cores the process actually got.
//
// Usage: bench_scan [--frames30 N] [--frames60 N] [--rounds R] [--profile NAME]
//                   [--memory-frames N] [--video PATH [--wedges N]]

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    int frames30 = 240;
    int frames60 = 1200;
    int rounds = 5;
    std::string profile = "Vibrant";
    int memory_frames = 7200;
    fs::path video;  // an existing clip to time as well
    int wedges = NUM_WEDGES;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (i + 1 >= argc) {
            throw std::invalid_argument("Missing value after " + key);
        }
        const std::string value = argv[i + 1];
        if (key == "--frames30") {
            options.frames30 = std::stoi(value);
        } else if (key == "--frames60") {
            options.frames60 = std::stoi(value);
        } else if (key == "--rounds") {
            options.rounds = std::max(1, std::stoi(value));
        } else if (key == "--profile") {
            options.profile = value;
        } else if (key == "--memory-frames") {
            options.memory_frames = std::stoi(value);
        } else if (key == "--video") {
            options.video = value;
        } else if (key == "--wedges") {
            options.wedges = std::stoi(value);
        } else {
            throw std::invalid_argument("Unknown option " + key);
        }
    }
    return options;
}

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process (every thread, the decoder's included), in seconds.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// ---------------------------------------------------------------------------------------------
// Generated clips

// Colour bars under a moving gradient and a moving box, with grain so that the encoder and the
// decoder have real work. A few grain images are made once and taken in turn: drawing fresh
// noise for every frame would cost more than encoding it.
void write_test_clip(const fs::path& path, cv::Size size, int frames, double fps) {
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps, size);
    if (!writer.isOpened()) {
        throw std::runtime_error("Could not write " + path.string());
    }
    const std::vector<cv::Scalar> bars = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0},
                                          {0, 192, 0},     {192, 0, 192}, {0, 0, 192},
                                          {192, 0, 0}};
    std::vector<cv::Mat> grains(5);
    cv::RNG rng(12345);
    for (cv::Mat& grain : grains) {
        grain = cv::Mat(size, CV_8UC3);
        rng.fill(grain, cv::RNG::UNIFORM, 0, 12);
    }
    const int box = size.height * 5 / 18;
    cv::Mat frame(size, CV_8UC3);
    cv::Mat grainy;
    for (int f = 0; f < frames; ++f) {
        const int bar_width = size.width / static_cast<int>(bars.size());
        for (std::size_t b = 0; b < bars.size(); ++b) {
            frame(cv::Rect(static_cast<int>(b) * bar_width, 0, bar_width, size.height)) = bars[b];
        }
        for (int y = size.height * 2 / 3; y < size.height; ++y) {
            const auto shade = static_cast<std::uint8_t>((y * 3 + f * 5) % 256);
            frame.row(y).setTo(cv::Scalar(shade, 255 - shade, (shade + f) % 256));
        }
        const int x = (f * 17) % (size.width - box);
        cv::rectangle(frame, cv::Rect(x, box, box, box), cv::Scalar(255, 255, 255), cv::FILLED);
        cv::putText(frame, std::to_string(f), {x + box / 8, box * 5 / 3}, cv::FONT_HERSHEY_SIMPLEX,
                    box / 75.0, cv::Scalar(0, 0, 0), std::max(1, box / 38));
        cv::add(frame, grains[static_cast<std::size_t>(f) % grains.size()], grainy);
        writer.write(grainy);
    }
    writer.release();
}

// A folder of our own for the generated clips, removed however the run ends.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        path = fs::temp_directory_path() /
               ("tondoreel-bench-" + std::to_string(std::random_device{}()));
        fs::create_directory(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

fs::path generate(const ScratchDir& dir, const std::string& name, cv::Size size, int frames,
                  double fps) {
    const fs::path path = dir.path / name;
    std::printf("writing %s: %d frames of %dx%d at %g fps ... ", name.c_str(), frames, size.width,
                size.height, fps);
    std::fflush(stdout);
    std::printf("%.1f s\n", seconds_of([&] { write_test_clip(path, size, frames, fps); }));
    return path;
}

// ---------------------------------------------------------------------------------------------
// The runs being compared

SamplingPlan plan_for(const fs::path& video, int wedges) {
    const auto metadata = get_video_metadata(video);
    if (!metadata) {
        throw std::runtime_error("Could not open video file");
    }
    return build_sampling_plan(metadata->duration, metadata->fps, metadata->total_frames, wedges);
}

// The planned grabs, seeks and reads, with `per_frame` applied to every frame read; the same
// decoder calls as a scan makes, in the same order.
void walk_plan(const fs::path& video, int wedges,
               const std::function<void(const cv::Mat&)>& per_frame) {
    const SamplingPlan plan = plan_for(video, wedges);
    cv::VideoCapture capture(video.string());
    if (!capture.isOpened()) {
        throw std::runtime_error("Could not open " + video.string());
    }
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

const Sleeper NO_SLEEP = [](std::chrono::duration<double>) {};
const ProgressCallback NO_PROGRESS;

// Everything extract_colors does, with the shrinking on the calling thread.
std::vector<RgbColor> serial_extraction(const fs::path& video, ProfileType type, int wedges) {
    const SamplingPlan plan = plan_for(video, wedges);
    const auto profile = get_profile(type);
    WedgePools pools(wedges);
    {
        const auto source = make_frame_source({});
        FrameSourceGuard guard(*source);
        if (!source->open(video)) {
            throw std::runtime_error("Could not open video file");
        }
        scan_frames(*source, plan,
                    {.downsample_size = 16, .sleep_time = 0, .shrink_in_background = false},
                    {NO_SLEEP, NO_PROGRESS}, pools);
    }
    std::vector<RgbColor> colors;
    PixelArray buffer;
    for (int wedge = 0; wedge < wedges; ++wedge) {
        colors.push_back(pools.is_empty(wedge) ? RgbColor{0, 0, 0}
                                               : profile->extract(pools.pool(wedge, buffer)));
    }
    return colors;
}

struct Timings {
    double decode, bare, serial, scan;                                        // medians, seconds
    double scan_per_bare, scan_per_decode, serial_per_bare, scan_per_serial;  // medians of rounds
    double decode_cores, bare_cores, serial_cores, scan_cores;  // processor / wall time, medians
    std::int64_t reads, seeks;
};

Timings time_clip(const fs::path& video, int wedges, ProfileType type, int rounds) {
    VideoProcessor processor(1.0);
    std::vector<RgbColor> scan_colors;
    std::vector<RgbColor> serial_colors;
    cv::Mat resized;
    cv::Mat rgb;
    const std::function<void()> runs[4] = {
        [&] { walk_plan(video, wedges, [](const cv::Mat&) {}); },
        [&] {
            walk_plan(video, wedges, [&](const cv::Mat& frame) {
                cv::resize(frame, resized, cv::Size(16, 16), 0, 0, cv::INTER_AREA);
                cv::cvtColor(resized, rgb, cv::COLOR_BGR2RGB);
            });
        },
        [&] { serial_colors = serial_extraction(video, type, wedges); },
        [&] { scan_colors = processor.extract_colors(video, type, wedges); },
    };
    runs[0]();  // warm-up: file cache, codec start-up
    std::vector<double> times[4];
    std::vector<double> cores[4];
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 4; ++k) {
            const int run = (round + k) % 4;
            const double cpu_before = cpu_seconds();
            const double wall = seconds_of(runs[run]);
            times[run].push_back(wall);
            cores[run].push_back((cpu_seconds() - cpu_before) / wall);
        }
    }
    if (scan_colors.size() != static_cast<std::size_t>(wedges)) {
        throw std::runtime_error("Extraction gave the wrong number of colours");
    }
    // Dominant starts from random choices; every other profile must agree to the bit.
    if (type != ProfileType::DOMINANT && scan_colors != serial_colors) {
        throw std::runtime_error("The two-thread scan gave other colours than the serial one");
    }
    const auto ratio = [&](int a, int b) {
        std::vector<double> per_round;
        for (int round = 0; round < rounds; ++round) {
            per_round.push_back(times[a][static_cast<std::size_t>(round)] /
                                times[b][static_cast<std::size_t>(round)]);
        }
        return median(per_round);
    };
    const SamplingPlan plan = plan_for(video, wedges);
    std::int64_t seeks = 0;
    std::int64_t current = 0;
    for (std::int64_t target : plan.frames_needed) {
        seeks += target - current > MAX_GRAB_GAP ? 1 : 0;
        current = target + 1;
    }
    return {median(times[0]),
            median(times[1]),
            median(times[2]),
            median(times[3]),
            ratio(3, 1),
            ratio(3, 0),
            ratio(2, 1),
            ratio(3, 2),
            median(cores[0]),
            median(cores[1]),
            median(cores[2]),
            median(cores[3]),
            plan.total_frames_to_read,
            seeks};
}

// ---------------------------------------------------------------------------------------------
// Memory

// Peak resident memory over one piece of work, from the kernel's high-water mark, which
// writing "5" to clear_refs lowers to the present size.
struct MemoryUse {
    double before_mb = 0;
    double peak_mb = 0;
};

double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(std::string(field).size())) * 1024 / 1e6;
        }
    }
    throw std::runtime_error(std::string("No ") + field + " in /proc/self/status");
}

MemoryUse memory_of(const std::function<void()>& work) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    MemoryUse use;
    use.before_mb = status_mb("VmRSS:");
    if (status_mb("VmHWM:") > use.before_mb + 1) {
        throw std::runtime_error("The peak resident size could not be reset (clear_refs)");
    }
    work();
    use.peak_mb = status_mb("VmHWM:");
    return use;
}

// A decoder stand-in handing out small flat frames at once: what the scan holds, with no real
// decoder's buffers beside it.
class ScriptedSource final : public FrameSource {
public:
    explicit ScriptedSource(double frame_count) : _frame_count(frame_count) {}
    bool open(const fs::path&) override { return true; }
    double fps() override { return 24; }
    double frame_count() override { return _frame_count; }
    double frame_width() override { return 64; }
    double frame_height() override { return 48; }
    bool grab() override {
        ++_position;
        return true;
    }
    bool seek(std::int64_t frame) override {
        _position = frame;
        return true;
    }
    bool read(cv::Mat& frame) override {
        const auto shade = static_cast<double>(_position++ % 256);
        frame.create(48, 64, CV_8UC3);
        frame.setTo(cv::Scalar(shade, 255 - shade, 128));
        return true;
    }
    std::int64_t position() override { return _position; }
    void release() override {}

private:
    double _frame_count;
    std::int64_t _position = 0;
};

struct Clip {
    std::string name;
    fs::path path;
    int wedges;
};

void print_memory(const std::string& what, std::int64_t reads, const MemoryUse& use) {
    const double thumbnails_mb = static_cast<double>(reads) * 768 / 1e6;
    std::printf("| %s | %lld | %.1f | %.1f | %.1f | %.1f |\n", what.c_str(),
                static_cast<long long>(reads), thumbnails_mb, use.before_mb, use.peak_mb,
                use.peak_mb - use.before_mb);
}

// Peak resident memory over one extraction each: 7,200 (or `frames`) frames from a scripted
// source and from a long small clip, then one scan of each timed clip, whose decoder and frame
// buffers dwarf their few thumbnails. Run before the timings, on a heap not yet grown by them.
void measure_memory(const ScratchDir& dir, int frames, const std::vector<Clip>& clips,
                    ProfileType type) {
    std::printf("\n## Peak resident memory of one extraction (MB = 10^6 bytes)\n\n");
    std::printf(
        "| source | frames read | thumbnails MB | RSS before MB | peak RSS MB | peak - before MB "
        "|\n");
    std::printf("|---|---|---|---|---|---|\n");

    // A video of `frames` seconds (any multiple of 360 up to two hours) gives frames / 360
    // samples per wedge, one second apart: at 24 fps, `frames` distinct frames to read.
    const double scripted_count = 24.0 * frames;
    VideoProcessor scripted(1.0);
    scripted.set_frame_source_factory(
        [&](const ReadingStop&) { return std::make_unique<ScriptedSource>(scripted_count); });
    const SamplingPlan scripted_plan = build_sampling_plan(
        scripted_count / 24, 24, static_cast<std::int64_t>(scripted_count), NUM_WEDGES);
    const MemoryUse scripted_use =
        memory_of([&] { scripted.extract_colors("scripted", type, NUM_WEDGES); });
    print_memory("scripted 64x48 frames, no decoder", scripted_plan.total_frames_to_read,
                 scripted_use);

    // The same at 1 fps through the real decoder: every frame of the clip is read.
    const fs::path clip = generate(dir, "long.mp4", {320, 240}, frames, 1);
    const SamplingPlan clip_plan = plan_for(clip, NUM_WEDGES);
    VideoProcessor processor(1.0);
    const MemoryUse clip_use = memory_of([&] { processor.extract_colors(clip, type); });
    print_memory("real decoder: 320x240 mp4v, 1 fps", clip_plan.total_frames_to_read, clip_use);
    fs::remove(clip);

    for (const Clip& timed : clips) {
        const SamplingPlan plan = plan_for(timed.path, timed.wedges);
        const MemoryUse use =
            memory_of([&] { processor.extract_colors(timed.path, type, timed.wedges); });
        print_memory("real decoder: " + timed.name, plan.total_frames_to_read, use);
    }
}

// ---------------------------------------------------------------------------------------------

void print_header(int rounds) {
    std::printf(
        "\n## Scan overhead (seconds: median of %d interleaved rounds; ratios: median of "
        "each round's own ratio)\n\n",
        rounds);
    std::printf(
        "| clip | wedges | reads | seeks | decode s | bare s | serial s | scan s "
        "| serial/bare | scan/bare | scan/decode | scan/serial | cores decode/bare/serial/scan "
        "|\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

void print_row(const std::string& clip, int wedges, const Timings& t) {
    std::printf(
        "| %s | %d | %lld | %lld | %.2f | %.2f | %.2f | %.2f | %.3f | %.3f | %.3f | %.3f "
        "| %.2f / %.2f / %.2f / %.2f |\n",
        clip.c_str(), wedges, static_cast<long long>(t.reads), static_cast<long long>(t.seeks),
        t.decode, t.bare, t.serial, t.scan, t.serial_per_bare, t.scan_per_bare, t.scan_per_decode,
        t.scan_per_serial, t.decode_cores, t.bare_cores, t.serial_cores, t.scan_cores);
    std::fflush(stdout);
}

void print_load(const char* when) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    }
}

int run(const Options& options) {
    const ProfileType type = profile_type_from_name(options.profile);
    const ScratchDir dir;
    std::printf("profile %s, OpenCV %s, %d hardware threads\n", options.profile.c_str(), CV_VERSION,
                cv::getNumberOfCPUs());
    print_load("at the start");

    std::vector<Clip> clips;
    const cv::Size hd(1920, 1080);
    if (options.frames30 > 0) {
        clips.push_back({"1080p 30 fps, " + std::to_string(options.frames30) + " frames",
                         generate(dir, "clip30.mp4", hd, options.frames30, 30), NUM_WEDGES});
    }
    if (options.frames60 > 0) {
        // One wedge per whole second: every sample 60 frames after the last.
        const int wedges = std::max(1, options.frames60 / 60);
        clips.push_back({"1080p 60 fps, " + std::to_string(options.frames60) + " frames",
                         generate(dir, "clip60.mp4", hd, options.frames60, 60), wedges});
    }
    if (!options.video.empty()) {
        clips.push_back({options.video.filename().string(), options.video, options.wedges});
    }

    if (options.memory_frames > 0) {
        measure_memory(dir, options.memory_frames, clips, type);
    }

    print_header(options.rounds);
    for (const Clip& clip : clips) {
        print_row(clip.name, clip.wedges, time_clip(clip.path, clip.wedges, type, options.rounds));
    }
    std::printf(
        "\ndecode = the planned grabs, seeks and reads alone; bare = the same + INTER_AREA "
        "resize to 16x16 + RGB; serial = the whole extraction, shrinking on the calling thread; "
        "scan = extract_colors (cpu_limit 1.0), shrinking on a second thread. cores = processor "
        "time / wall time of the whole process. The scan's overhead is serial/bare, one thread "
        "against one (goal: <= 1.05); scan/bare is the gain of overlapping shrinking with "
        "decoding, two threads against one, and says nothing of overhead.\n");
    print_load("at the end");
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
