#include "core/color/weighted_profile.h"

#include <gtest/gtest.h>

#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::joined;
using testing::repeated;

TEST(WeightedProfile, DefaultsAndNames) {
    const WeightedProfile profile;
    EXPECT_TRUE(profile.filter_dark);
    EXPECT_EQ(profile.name(), "Weighted");
    EXPECT_EQ(profile.description(), "Saturation-weighted average for colorful results");
}

// Weights 1.01 and 0.01: red about 199.02, green and blue about 0.98.
TEST(WeightedProfile, SaturationWeightsTheMean) {
    EXPECT_EQ(WeightedProfile().extract(PixelArray{{200, 0, 0}, {100, 100, 100}}),
              (RgbColor{199, 0, 0}));
    EXPECT_EQ(WeightedProfile(false).extract(PixelArray{{200, 0, 0}, {100, 100, 100}}),
              (RgbColor{199, 0, 0}));
}

// The dark filter's threshold is 15: (15, 15, 15) is dropped, (15, 15, 16) is kept and pulls
// the mean down.
TEST(WeightedProfile, DarkFilterThresholdIsFifteen) {
    const PixelArray colour = repeated({100, 50, 50}, 10);
    const RgbColor colour_only = WeightedProfile().extract(colour);
    EXPECT_EQ(WeightedProfile().extract(joined({colour, repeated({15, 15, 15}, 10)})), colour_only);
    EXPECT_EQ(WeightedProfile().extract(joined({colour, repeated({15, 15, 16}, 10)})),
              (RgbColor{89, 45, 45}));
    EXPECT_EQ(WeightedProfile(false).extract(joined({colour, repeated({15, 15, 15}, 10)})),
              (RgbColor{98, 49, 49}));
}

// 32-bit sums may leave a repeated colour one level low, never higher and never further.
TEST(WeightedProfile, RepeatedColourComesBackWithinOneLevel) {
    for (const Pixel p : {Pixel{255, 255, 255}, Pixel{100, 50, 50}, Pixel{200, 50, 50}}) {
        const RgbColor c = WeightedProfile().extract(repeated(p, 5120));
        EXPECT_LE(c.r, p[0]);
        EXPECT_GE(c.r, p[0] - 1);
        EXPECT_LE(c.g, p[1]);
        EXPECT_GE(c.g, p[1] - 1);
        EXPECT_LE(c.b, p[2]);
        EXPECT_GE(c.b, p[2] - 1);
    }
}

}  // namespace
}  // namespace tondoreel
