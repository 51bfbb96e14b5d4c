#include "core/color/vibrant_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "core/color/average_profile.h"
#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::PrintTo;

using testing::as_color;
using testing::joined;
using testing::repeated;

TEST(VibrantProfile, DefaultsAndNames) {
    const VibrantProfile profile;
    EXPECT_EQ(profile.min_saturation, 0.25);
    EXPECT_EQ(profile.min_value, 0.15);
    EXPECT_EQ(profile.max_value, 0.95);
    EXPECT_EQ(profile.name(), "Vibrant");
    EXPECT_EQ(profile.description(), "Most saturated color for bold results");
}

struct BoundCase {
    std::string name;
    Pixel candidate;
    bool selected;
};

class VibrantBounds : public ::testing::TestWithParam<BoundCase> {};

// The pool holds the candidate and a selected marker that scores lower (S 1/3, V 0.235): a
// selected candidate wins k = 1, a rejected one leaves the marker.
TEST_P(VibrantBounds, InclusiveBoundsIn32Bit) {
    const BoundCase& c = GetParam();
    const Pixel marker = {60, 40, 40};
    const RgbColor result = VibrantProfile().extract(PixelArray{marker, c.candidate});
    EXPECT_EQ(result, as_color(c.selected ? c.candidate : marker));
}

INSTANTIATE_TEST_SUITE_P(Table, VibrantBounds,
                         ::testing::Values(BoundCase{"value_39_in", {39, 0, 0}, true},
                                           BoundCase{"value_38_out", {38, 0, 0}, false},
                                           BoundCase{"value_242_in", {242, 0, 0}, true},
                                           BoundCase{"value_243_out", {243, 0, 0}, false},
                                           BoundCase{"quarter_above_in", {128, 96, 96}, true},
                                           BoundCase{"quarter_below_out", {200, 150, 150}, false},
                                           BoundCase{"grey_out", {200, 200, 200}, false}),
                         [](const auto& info) { return info.param.name; });

// Reds (v, 0, 0) score v / 255, so the best are the brightest.
PixelArray reds(int from, int count) {
    PixelArray pixels;
    for (int i = 0; i < count; ++i) {
        pixels.push_back({std::uint8_t(from + 5 * i), 0, 0});
    }
    return pixels;
}

TEST(VibrantProfile, FewerThanTwentySelectedTakesTheSingleBest) {
    EXPECT_EQ(VibrantProfile().extract(reds(150, 19)), (RgbColor{240, 0, 0}));
    // Twenty make k = 2: the mean of 240 and 235, truncated.
    EXPECT_EQ(VibrantProfile().extract(reds(145, 20)), (RgbColor{237, 0, 0}));
}

// 256 selected make k = 25: 24 reds at 200 and one at 190 lead the scores, 231 paler pixels
// (S 0.5, V 0.39) follow; one too few or too many would change the mean.
TEST(VibrantProfile, TwoHundredFiftySixSelectedAverageTheBestTwentyFive) {
    const PixelArray pool = joined({repeated({100, 50, 50}, 120), repeated({200, 0, 0}, 24),
                                    repeated({190, 0, 0}, 1), repeated({100, 50, 50}, 111)});
    EXPECT_EQ(VibrantProfile().extract(pool), (RgbColor{199, 0, 0}));
}

TEST(VibrantProfile, NothingSelectedFallsBackToUnboostedAverage) {
    const PixelArray pastel =
        joined({repeated({200, 160, 160}, 20), repeated({150, 140, 130}, 20)});
    const RgbColor result = VibrantProfile().extract(pastel);
    EXPECT_EQ(result, AverageProfile(true, 1.0).extract(pastel));
    EXPECT_NE(result, AverageProfile().extract(pastel));
}

}  // namespace
}  // namespace tondoreel
