// Reduces one video's worth of pools (360 wedges of 5,120 pixels, the largest a scan produces)
// with each colour profile. One iteration is one video, so the reported time is per video.
//
// The pools are smooth colour fields with sensor-like noise: each wedge has a base colour that
// drifts along the timeline, each of its 20 thumbnails a gradient and a shift of brightness, and
// a share of dark pixels, so that the filters, the HSV bounds and the clustering do real work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/color/color_profile.h"

namespace {

using namespace tondoreel;

constexpr int WEDGES = 360;
constexpr int THUMBNAILS = 20;
constexpr int THUMBNAIL_SIDE = 16;

std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

PixelArray wedge_pool(int wedge, std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, 6.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double t = 2.0 * M_PI * wedge / WEDGES;
    const double base[3] = {128 + 90 * std::sin(t), 128 + 90 * std::sin(t + 2.1),
                            128 + 90 * std::sin(3 * t + 4.2)};
    PixelArray pool;
    pool.reserve(THUMBNAILS * THUMBNAIL_SIDE * THUMBNAIL_SIDE);
    for (int frame = 0; frame < THUMBNAILS; ++frame) {
        const double brightness = 0.6 + 0.5 * unit(rng);
        const double dark_share = 0.15 * unit(rng);
        for (int y = 0; y < THUMBNAIL_SIDE; ++y) {
            for (int x = 0; x < THUMBNAIL_SIDE; ++x) {
                if (unit(rng) < dark_share) {
                    pool.push_back({channel(8 + noise(rng)), channel(8 + noise(rng)),
                                    channel(10 + noise(rng))});
                    continue;
                }
                const double gx = (x - 7.5) * 3.0;
                const double gy = (y - 7.5) * 2.0;
                pool.push_back({channel(brightness * (base[0] + gx) + noise(rng)),
                                channel(brightness * (base[1] + gy) + noise(rng)),
                                channel(brightness * (base[2] - gx + gy) + noise(rng))});
            }
        }
    }
    return pool;
}

const std::vector<PixelArray>& video_pools() {
    static const std::vector<PixelArray> pools = [] {
        std::mt19937 rng(20240601);  // fixed, so every run times the same pools
        std::vector<PixelArray> all;
        all.reserve(WEDGES);
        for (int wedge = 0; wedge < WEDGES; ++wedge) {
            all.push_back(wedge_pool(wedge, rng));
        }
        return all;
    }();
    return pools;
}

void reduce_video(benchmark::State& state, ProfileType type) {
    const std::vector<PixelArray>& pools = video_pools();
    const auto profile = get_profile(type);
    for (auto _ : state) {
        for (const PixelArray& pool : pools) {
            benchmark::DoNotOptimize(profile->extract(pool));
        }
    }
    state.SetLabel("per video: 360 pools x 5120 pixels");
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::string& name : get_all_profile_names()) {
        const ProfileType type = profile_type_from_name(name);
        benchmark::RegisterBenchmark(("video/" + name).c_str(), reduce_video, type)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
