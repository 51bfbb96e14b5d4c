// The tone-mapped reading against a real player's static BT.2390 rendering of native HDR clips
// made in linear light: film-like PQ scenes with highlights of 1000 and 4000 cd/m², and phone-like
// HLG scenes exposed as BT.2408 asks and exposed hot. Skipped where mpv or xvfb-run is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/color/color_profile.h"
#include "core/video/video_processor.h"
#include "linear_light_clips.h"
#include "player_rendering.h"
#include "temp_dir.h"

namespace tondoreel {
namespace {

using testing::HdrCurve;
using testing::LightPicture;

constexpr int WIDTH = 160;
constexpr int HEIGHT = 90;
constexpr int FRAMES = 16;

struct Scene {
    const char* name;
    HdrCurve curve;
    double exposure;   // the light of a white sheet of paper in the scene, cd/m²
    double highlight;  // the sun's light, cd/m²
    int tagged_peak;   // PQ: mastering peak and MaxCLL written into the stream
};

// A sunny scene in display light, BT.2020: sky, the sun with its glow, sand with ripples, sunlit
// skin, a candle flame and a shadow; the sun crosses the sky and the light changes from frame to
// frame, so that each wedge differs.
LightPicture scene_picture(const Scene& s, int frame) {
    LightPicture p{WIDTH, HEIGHT, std::vector<float>(static_cast<std::size_t>(WIDTH) * HEIGHT * 3)};
    const double t = static_cast<double>(frame) / (FRAMES - 1);
    const double light = s.exposure * (0.5 + 0.9 * t);
    const double sun_x = 0.15 + 0.7 * t;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const double u = (x + 0.5) / WIDTH, v = (y + 0.5) / HEIGHT;
            double rgb[3];
            const auto set = [&](double level, double r, double g, double b) {
                rgb[0] = level * r;
                rgb[1] = level * g;
                rgb[2] = level * b;
            };
            if (v < 0.45) {
                set(light * (1.6 - v), 0.45, 0.65, 1.0);  // sky, brighter towards the horizon
                const double d = std::hypot((u - sun_x) * 16.0 / 9.0, v - 0.18);
                if (d < 0.07) {
                    set(s.highlight, 1.0, 0.95, 0.8);
                } else if (d < 0.2) {
                    const double glow = s.highlight * 0.25 * std::pow((0.2 - d) / 0.13, 2.0);
                    for (int c = 0; c < 3; ++c) {
                        rgb[c] += glow * (c == 2 ? 0.6 : 1.0);
                    }
                }
            } else {
                const double ripple = 0.8 + 0.2 * std::sin(u * 60.0 + v * 25.0 + t * 3.0);
                set(light * 0.55 * ripple, 1.0, 0.8, 0.55);  // sand
                if (std::hypot((u - 0.72) / 0.09, (v - 0.68) / 0.16) < 1.0) {
                    set(light * 0.9, 1.0, 0.7, 0.55);  // skin in the sun
                }
                if (std::hypot((u - 0.3) / 0.02, (v - 0.66) / 0.07) < 1.0) {
                    set(s.highlight * 0.6, 1.0, 0.55, 0.15);  // a candle flame
                }
                if (u > 0.86 && v > 0.8) {
                    set(4.0, 0.3, 0.3, 0.35);  // shadow
                }
            }
            for (int c = 0; c < 3; ++c) {
                p.rgb[(static_cast<std::size_t>(y) * WIDTH + x) * 3 + c] =
                    static_cast<float>(rgb[c]);
            }
        }
    }
    return p;
}

std::vector<int> wedge_distances(const std::vector<RgbColor>& got,
                                 const std::vector<RgbColor>& expected) {
    std::vector<int> distances;
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        distances.push_back(
            std::max({std::abs(got[i].r - expected[i].r), std::abs(got[i].g - expected[i].g),
                      std::abs(got[i].b - expected[i].b)}));
    }
    std::sort(distances.begin(), distances.end());
    return distances;
}

class PlayerReference : public ::testing::TestWithParam<Scene> {};

// Wedge by wedge, the tone-mapped palette is the player's: the median wedge within 4 levels in
// its farthest channel, with Average and with Median.
TEST_P(PlayerReference, ToneMappedIsWhatThePlayerShows) {
    const testing::TempDir dir;
    const Scene& s = GetParam();
    std::vector<LightPicture> pictures;
    pictures.reserve(FRAMES);
    for (int i = 0; i < FRAMES; ++i) {
        pictures.push_back(scene_picture(s, i));
    }
    const auto clip = dir.path() / "scene.mkv";
    testing::HdrCoding coding{
        .curve = s.curve, .fps = 1, .mastering_peak = {}, .max_content_light = {}};
    if (s.tagged_peak > 0) {
        coding.mastering_peak = s.tagged_peak;
        coding.max_content_light = s.tagged_peak;
    }
    if (!testing::write_hdr_clip(clip, pictures, coding)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const auto shown = testing::player_rendering(clip, dir.path(), WIDTH, HEIGHT);
    if (!shown) {
        GTEST_SKIP() << "mpv or xvfb-run is not installed";
    }
    for (const ProfileType profile : {ProfileType::AVERAGE, ProfileType::MEDIAN}) {
        SCOPED_TRACE(display_name(profile));
        VideoProcessor processor(1.0);
        const Extraction player = processor.extract(*shown, profile, FRAMES);
        const Extraction mapped = processor.extract(clip, profile, FRAMES);
        ASSERT_EQ(mapped.reading, ColorReading::tone_mapped);
        ASSERT_EQ(player.colors.size(), static_cast<std::size_t>(FRAMES));
        ASSERT_EQ(mapped.colors.size(), static_cast<std::size_t>(FRAMES));
        const std::vector<int> d = wedge_distances(mapped.colors, player.colors);
        EXPECT_LE(d[d.size() / 2], 4) << "farthest wedge " << d.back();
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlayerReference,
                         ::testing::Values(Scene{"pq_film_1000", HdrCurve::pq, 203.0, 1000.0, 1000},
                                           Scene{"pq_film_4000", HdrCurve::pq, 203.0, 4000.0, 4000},
                                           Scene{"hlg_phone_bt2408", HdrCurve::hlg, 203.0, 1000.0,
                                                 0},
                                           Scene{"hlg_phone_hot", HdrCurve::hlg, 500.0, 1000.0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tondoreel
