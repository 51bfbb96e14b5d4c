// What leaving undecoded the frames no sample needs saves, on two cores, against the reading as
// it was and against ffmpeg's own decoding of the same stream, all measured in one run.
//
// Each generated clip is scanned at a two-hour film's sampling density (one sample a second, 24
// or 25 frames apart, so that the scan grabs and never seeks) in rotating order within every
// round by:
//   opencv   = OpenCV's reader, the plain reading's reader until now
//   full     = our libav reader decoding every frame (told no plan)
//   skipping = our libav reader told the plan, leaving out what no sample needs
// and decoded by ffmpeg whole (`ffmpeg -i X -f null -`) and skipping non-reference frames
// (`-skip_frame noref`). The HDR clip is read tone-mapped, as a run reads it (OpenCV's reader
// has no such reading: its baseline is `full`). The sampled frames' thumbnails of `skipping`
// must equal those of `full` bit for bit, or the run fails.
//
// The process pins itself to two processors (the first two it may use) before anything runs,
// so the decoders and ffmpeg, which inherits the mask, share the same two cores.
//
// Usage: bench_decode_skipping [--rounds R] [--seconds S] [--clip PART_OF_NAME] [--no-pin]
// Prints "@summary|..." lines for scripts/bench.sh.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/picture/frame_converter.h"
#include "core/video/frame_scan.h"
#include "core/video/libav_frame_source.h"
#include "core/video/sampling_plan.h"
#include "core/video/video_metadata.h"
#include "core/video/wedge_pools.h"
#include "opencv_frame_source.h"

namespace {

using namespace tondoreel;
namespace fs = std::filesystem;

struct Options {
    int rounds = 3;
    int seconds = 30;
    bool pin = true;
    std::string only;  // the clips whose name holds it; every clip when empty
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--no-pin") {
            options.pin = false;
            continue;
        }
        if (i + 1 >= argc) {
            throw std::invalid_argument("Missing value after " + key);
        }
        const std::string text = argv[++i];
        if (key == "--clip") {
            options.only = text;
            continue;
        }
        const int value = std::stoi(text);
        if (key == "--rounds") {
            options.rounds = std::max(1, value);
        } else if (key == "--seconds") {
            options.seconds = std::max(2, value);
        } else {
            throw std::invalid_argument("Unknown option " + key);
        }
    }
    return options;
}

// Keeps the first two processors of the allowed set.
int pin_to_two_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        throw std::runtime_error("sched_getaffinity failed");
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++kept;
        }
    }
    if (sched_setaffinity(0, sizeof(two), &two) != 0) {
        throw std::runtime_error("sched_setaffinity failed");
    }
    return kept;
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

void run_or_throw(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("Failed: " + command);
    }
}

// ---------------------------------------------------------------------------------------------
// Clips

struct Clip {
    std::string name;
    std::string file;
    std::string encoding;  // ffmpeg's arguments for the source and the encoder
    bool tone_mapped;      // read as a run reads an HDR video
    double goal_speedup;   // of skipping over the reading as it was
};

// A moving test picture with some grain, so that the encoders choose B-frames as they do for
// film: where motion is predictable from both sides.
std::string source(const char* size, int fps, int seconds) {
    return "-f lavfi -i testsrc2=size=" + std::string(size) + ":rate=" + std::to_string(fps) +
           ":duration=" + std::to_string(seconds) + " -vf noise=alls=4:allf=t";
}

const char* const PQ_FILTER =
    ",zscale=tin=709:min=709:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
    "zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p10le";

std::vector<Clip> clips(int seconds) {
    const int short_seconds = std::max(2, seconds / 3);
    return {
        {"1080p24 H.264, x264 medium (B-pyramid)", "h264.mp4",
         source("1920x1080", 24, seconds) + " -c:v libx264 -preset medium -crf 20 -pix_fmt yuv420p",
         false, 1.3},
        {"1080p24 HEVC, x265 medium", "hevc.mp4",
         source("1920x1080", 24, seconds) +
             " -c:v libx265 -preset medium -crf 22 -pix_fmt yuv420p -x265-params log-level=error",
         false, 1.3},
        {"2160p24 HEVC 10-bit PQ, x265 faster, tone-mapped", "hdr.mkv",
         source("3840x2160", 24, short_seconds) + PQ_FILTER +
             " -c:v libx265 -preset faster -crf 22 -x265-params "
             "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc "
             "-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc",
         true, 1.3},
        {"576p25 MPEG-2 (DVD-like), MPEG-TS", "mpeg2.ts",
         // Three times as long: it decodes fast, and a short run says little.
         source("720x576", 25, 3 * seconds) +
             " -c:v mpeg2video -b:v 6M -bf 2 -g 15 -pix_fmt yuv420p",
         false, 2.0},
        {"1080p24 VP9", "vp9.webm",
         source("1920x1080", 24, short_seconds) +
             " -c:v libvpx-vp9 -b:v 3M -deadline realtime -cpu-used 8 -row-mt 1",
         false, 1.0},
        {"1080p24 AV1", "av1.mkv",
         source("1920x1080", 24, short_seconds) + " -c:v libsvtav1 -preset 10 -crf 35", false, 1.0},
    };
}

// ---------------------------------------------------------------------------------------------
// The readings

// Our reader as it was: the plan of reads never reaches it.
class WithoutPlan final : public FrameSource {
public:
    explicit WithoutPlan(std::unique_ptr<FrameSource> inner) : _inner(std::move(inner)) {}
    bool open(const fs::path& path) override { return _inner->open(path); }
    double fps() override { return _inner->fps(); }
    double frame_count() override { return _inner->frame_count(); }
    double frame_width() override { return _inner->frame_width(); }
    double frame_height() override { return _inner->frame_height(); }
    bool grab() override { return _inner->grab(); }
    bool seek(std::int64_t frame) override { return _inner->seek(frame); }
    bool read(cv::Mat& frame) override { return _inner->read(frame); }
    std::int64_t position() override { return _inner->position(); }
    void release() override { _inner->release(); }
    std::optional<StreamColor> stream_color() const override { return _inner->stream_color(); }
    void set_converters(StreamConverterFactory&& converters) override {
        _inner->set_converters(std::move(converters));
    }

private:
    std::unique_ptr<FrameSource> _inner;
};

enum class Reader { opencv, full, skipping };

std::unique_ptr<FrameSource> make_reader(Reader reader) {
    switch (reader) {
        case Reader::opencv:
            return make_opencv_frame_source();
        case Reader::full:
            return std::make_unique<WithoutPlan>(std::make_unique<LibavFrameSource>());
        case Reader::skipping:
            break;
    }
    return std::make_unique<LibavFrameSource>();
}

const Sleeper NO_SLEEP = [](std::chrono::duration<double>) {};
const ProgressCallback NO_PROGRESS;

// One scan of the plan, as an extraction runs it at full speed; the thumbnails it kept.
WedgePools scan(const fs::path& clip, const SamplingPlan& plan, Reader reader, bool tone_mapped,
                std::int64_t* left_out = nullptr) {
    WedgePools pools(static_cast<int>(plan.wedge_frame_map.size()));
    std::unique_ptr<FrameSource> source = make_reader(reader);
    FrameSourceGuard guard(*source);
    if (!source->open(clip)) {
        throw std::runtime_error("Could not open " + clip.string());
    }
    if (tone_mapped) {
        source->set_converters([](const StreamColor& color) {
            return make_frame_converter(ColorReading::tone_mapped, color, 16);
        });
    }
    scan_frames(*source, plan, {.downsample_size = 16, .sleep_time = 0}, {NO_SLEEP, NO_PROGRESS},
                pools);
    if (left_out != nullptr) {
        *left_out = static_cast<LibavFrameSource&>(*source).frames_left_out();
    }
    return pools;
}

bool same_thumbnails(const WedgePools& a, const WedgePools& b) {
    if (a.num_wedges() != b.num_wedges() || a.thumbnail_count() != b.thumbnail_count()) {
        return false;
    }
    PixelArray pa;
    PixelArray pb;
    for (int wedge = 0; wedge < a.num_wedges(); ++wedge) {
        if (a.is_empty(wedge) != b.is_empty(wedge)) {
            return false;
        }
        if (!a.is_empty(wedge)) {
            const PixelView va = a.pool(wedge, pa);
            const PixelView vb = b.pool(wedge, pb);
            if (!std::equal(va.begin(), va.end(), vb.begin(), vb.end())) {
                return false;
            }
        }
    }
    return true;
}

std::string ffmpeg_decode(const fs::path& clip, bool skip_noref) {
    return std::string("ffmpeg -nostdin -loglevel error ") +
           (skip_noref ? "-skip_frame noref " : "") + "-i '" + clip.string() +
           "' -map 0:v:0 -f null -";
}

struct Row {
    double opencv = 0, full = 0, skipping = 0, ffmpeg = 0, ffmpeg_noref = 0;  // seconds, medians
    double speedup = 0;            // baseline / skipping, median of rounds
    double full_per_skipping = 0;  // full / skipping, median of rounds
    double per_noref = 0;          // skipping / ffmpeg -skip_frame noref, median of rounds
    double full_per_ffmpeg = 0;    // full / ffmpeg, median of rounds
    std::int64_t frames = 0, reads = 0, left_out = 0;
};

Row measure(const Clip& clip, const fs::path& path, int rounds) {
    LibavFrameSource probe;
    const std::optional<VideoMetadata> metadata = get_video_metadata(path, probe);
    if (!metadata) {
        throw std::runtime_error("Could not read the metadata of " + path.string());
    }
    // One wedge a second: one sample every second, as in a two-hour film.
    const int wedges = std::max(1, static_cast<int>(metadata->duration));
    const SamplingPlan plan =
        build_sampling_plan(metadata->duration, metadata->fps, metadata->total_frames, wedges);

    Row row;
    row.frames = metadata->total_frames;
    row.reads = plan.total_frames_to_read;
    if (!same_thumbnails(scan(path, plan, Reader::skipping, clip.tone_mapped, &row.left_out),
                         scan(path, plan, Reader::full, clip.tone_mapped))) {
        throw std::runtime_error(clip.name + ": the skipping scan kept other thumbnails");
    }
    const bool has_opencv = !clip.tone_mapped;
    std::vector<std::function<void()>> runs = {
        [&] { scan(path, plan, Reader::full, clip.tone_mapped); },
        [&] { scan(path, plan, Reader::skipping, clip.tone_mapped); },
        [&] { run_or_throw(ffmpeg_decode(path, false)); },
        [&] { run_or_throw(ffmpeg_decode(path, true)); },
    };
    if (has_opencv) {
        runs.push_back([&] { scan(path, plan, Reader::opencv, false); });
    }
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t run = (static_cast<std::size_t>(round) + k) % runs.size();
            times[run].push_back(seconds_of(runs[run]));
        }
    }
    const auto ratio = [&](std::size_t a, std::size_t b) {
        std::vector<double> per_round;
        for (int round = 0; round < rounds; ++round) {
            const auto r = static_cast<std::size_t>(round);
            per_round.push_back(times[a][r] / times[b][r]);
        }
        return median(per_round);
    };
    row.full = median(times[0]);
    row.skipping = median(times[1]);
    row.ffmpeg = median(times[2]);
    row.ffmpeg_noref = median(times[3]);
    row.opencv = has_opencv ? median(times[4]) : 0;
    row.speedup = ratio(has_opencv ? 4 : 0, 1);
    row.full_per_skipping = ratio(0, 1);
    row.per_noref = ratio(1, 3);
    row.full_per_ffmpeg = ratio(0, 2);
    return row;
}

// A folder of our own for the generated clips, removed however the run ends.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        path = fs::temp_directory_path() /
               ("tondoreel-bench-skip-" + std::to_string(std::random_device{}()));
        fs::create_directory(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

int run(const Options& options) {
    if (options.pin) {
        std::printf("pinned to %d processors\n", pin_to_two_cores());
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        std::printf("load average at the start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    }
    const ScratchDir dir;
    std::vector<Clip> all = clips(options.seconds);
    std::erase_if(
        all, [&](const Clip& clip) { return clip.name.find(options.only) == std::string::npos; });
    std::vector<fs::path> paths;
    for (const Clip& clip : all) {
        const fs::path path = dir.path / clip.file;
        std::printf("encoding %s ... ", clip.name.c_str());
        std::fflush(stdout);
        const double took = seconds_of([&] {
            // The AV1 encoder prints its settings whatever the log level: its chatter goes.
            run_or_throw("ffmpeg -nostdin -loglevel error -y " + clip.encoding + " -an '" +
                         path.string() + "' 2>/dev/null");
        });
        std::printf("%.1f s\n", took);
        paths.push_back(path);
    }

    std::printf(
        "\n## Scan at one sample a second (seconds: median of %d interleaved rounds; ratios: "
        "median of each round's own ratio)\n\n",
        options.rounds);
    std::printf(
        "| clip | frames | reads | left out | opencv s | full s | skipping s | ffmpeg s | "
        "ffmpeg noref s | baseline/skipping | full/skipping | skipping/ffmpeg noref | "
        "full/ffmpeg |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::string> summary;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Clip& clip = all[i];
        const Row row = measure(clip, paths[i], options.rounds);
        const double left_share = row.frames > 0 ? 100.0 * static_cast<double>(row.left_out) /
                                                       static_cast<double>(row.frames)
                                                 : 0;
        char opencv[32] = "-";
        if (row.opencv > 0) {
            std::snprintf(opencv, sizeof(opencv), "%.2f", row.opencv);
        }
        std::printf(
            "| %s | %lld | %lld | %.0f %% | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f "
            "| %.3f |\n",
            clip.name.c_str(), static_cast<long long>(row.frames),
            static_cast<long long>(row.reads), left_share, opencv, row.full, row.skipping,
            row.ffmpeg, row.ffmpeg_noref, row.speedup, row.full_per_skipping, row.per_noref,
            row.full_per_ffmpeg);
        std::fflush(stdout);
        // Where there are frames to leave out, the speed-up and ffmpeg's own skipping are the
        // goals; where there are none, being no slower than before (within the noise).
        const bool skips = clip.goal_speedup > 1.0;
        char goal[64];
        if (skips) {
            std::snprintf(goal, sizeof(goal), ">= %.1f; <= 1.15", clip.goal_speedup);
        } else {
            std::snprintf(goal, sizeof(goal), "no slower (>= 0.95)");
        }
        const bool met =
            row.speedup >= (skips ? clip.goal_speedup : 0.95) && (!skips || row.per_noref <= 1.15);
        char line[512];
        std::snprintf(line, sizeof(line),
                      "@summary|Scan with frames left out, %s: %s / skipping; skipping / ffmpeg "
                      "-skip_frame noref|%.2f; %.3f (%.0f %% of frames left out; our reader "
                      "decoding every frame / skipping: %.2f)|%s|%s",
                      clip.name.c_str(), clip.tone_mapped ? "full" : "OpenCV's reader", row.speedup,
                      row.per_noref, left_share, row.full_per_skipping, goal, verdict(met));
        summary.emplace_back(line);
    }
    std::printf(
        "\nbaseline = OpenCV's reader (our reader decoding everything for the tone-mapped clip); "
        "full = our reader decoding every frame; skipping = our reader told the plan. ffmpeg = "
        "`ffmpeg -i X -map 0:v:0 -f null -` (noref: with -skip_frame noref), on the same two "
        "cores.\n\n");
    for (const std::string& line : summary) {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_decode_skipping: %s\n", e.what());
        return 1;
    }
}
