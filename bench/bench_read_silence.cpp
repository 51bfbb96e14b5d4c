// The longest time the reading of a sound video goes without a sign of life, against the run's
// read timeout (DEFAULT_READ_TIMEOUT): a run gives up on a video that stays silent that long,
// so every sound file must stay far below it.
//
// Usage: bench_read_silence [--wedges N] VIDEO...
// Each video is read as a run reads it (the worker's watched decoder, packet pass and progress
// steps, at full speed, Median), on a thread of its own while this one hands the steps on. The
// longest silence of a sound file is one seek: the decoder works its way from the keyframe
// before the frame to the frame, so it grows with the keyframe interval and the picture size.
// A short clip is read by grabbing alone unless it has few wedges: `--wedges 4` makes every
// read of a 1,200-frame clip a seek.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "batch/reading_watch.h"
#include "batch/run_settings.h"
#include "batch/watched_frame_source.h"
#include "core/video/video_processor.h"

using namespace tondoreel;

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    int wedges = NUM_WEDGES;
    if (argc > 2 && std::strcmp(argv[1], "--wedges") == 0) {
        wedges = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc || wedges < 1) {
        std::fprintf(stderr, "usage: %s [--wedges N] VIDEO...\n", argv[0]);
        return 2;
    }
    const double timeout = seconds(DEFAULT_READ_TIMEOUT);
    double longest = 0;
    int failures = 0;
    std::printf("%-40s %10s %18s  (%d wedges)\n", "video", "reading s", "longest silence s",
                wedges);
    for (int i = first; i < argc; ++i) {
        auto watch = std::make_shared<ReadingWatch>();
        VideoProcessor processor(1.0);
        processor.set_frame_source_factory(watched_sources({}, watch));
        processor.watch_readings({}, [watch] { watch->beat(); });
        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        std::thread reader([&] {
            try {
                const Extraction extraction = processor.extract(
                    argv[i], ProfileType::MEDIAN, wedges,
                    [&](int current, int total) { watch->report(current, total); });
                failed = extraction.colors.empty();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
                failed = true;
            }
            watch->finish();
        });
        watch->wait(std::chrono::hours(24), {}, [](int, int) {});
        reader.join();
        const double silence = seconds(watch->longest_silence());
        std::printf("%-40s %10.2f %18.3f%s\n", argv[i],
                    seconds(std::chrono::steady_clock::now() - start), silence,
                    failed ? "  (failed)" : "");
        failures += failed ? 1 : 0;
        if (!failed && silence > longest) {
            longest = silence;
        }
    }
    const double ratio = longest > 0 ? timeout / longest : 0.0;
    std::printf(
        "longest silence of a sound file: %.3f s; the read timeout is %.0f s, %.0f times "
        "as long\n",
        longest, timeout, ratio);
    // One row of scripts/bench.sh's summary table.
    std::printf(
        "@summary|Read silence, %d wedges: the longest of a sound file, against the read "
        "timeout (%.0f s)|%.3f s (timeout / silence: %.0f)|at most a fifth of the "
        "timeout|%s\n",
        wedges, timeout, longest, ratio, longest > 0 && ratio >= 5 ? "met" : "NOT met");
    return failures == 0 ? 0 : 1;
}
