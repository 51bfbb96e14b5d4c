/*
 * Checks the averaging colour profile through extract: its defaults, the saturation boost, the
 * loss from the Lab round trip and the dark pixel filter. Tests of the blend and the filter pass a
 * factor of 1.0, so that the boost cannot hide the effect under test. Where only a difference
 * matters, the expected colour comes from the profile itself and not from fixed numbers.
 */
#include "core/color/average_profile.h"

#include <gtest/gtest.h>

#include "core/color/color_space.h"
#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::joined;
using testing::repeated;

TEST(AverageProfile, DefaultsAndNames) {
    const AverageProfile profile;
    EXPECT_TRUE(profile.filter_dark);
    EXPECT_EQ(profile.saturation_boost, 1.25);
    EXPECT_EQ(profile.name(), "Average");
    EXPECT_EQ(profile.description(), "Smooth blend with saturation boost, dark pixels filtered");
}

// The boost is applied to the truncated blend with the profile's own factor, and only above 1.
TEST(AverageProfile, BoostsTheBlendOnlyAboveOne) {
    const PixelArray pool = joined({repeated({200, 50, 50}, 20), repeated({180, 90, 60}, 20)});
    const RgbColor blend = AverageProfile(true, 1.0).extract(pool);
    EXPECT_EQ(AverageProfile().extract(pool), boost_saturation(blend, 1.25));
    EXPECT_NE(AverageProfile().extract(pool), blend);
    EXPECT_EQ(AverageProfile(true, 1.6).extract(pool), boost_saturation(blend, 1.6));
    EXPECT_EQ(AverageProfile(true, 0.5).extract(pool), blend);
}

// Even a single colour goes through Lab and back, and truncation drops a channel that returns just
// short of its level: 200 becomes 199.
TEST(AverageProfile, UnboostedBlendOfOneColourIsItsLabRoundTrip) {
    EXPECT_EQ(AverageProfile(true, 1.0).extract(repeated({200, 50, 50}, 10)),
              (RgbColor{199, 50, 49}));
    EXPECT_EQ(AverageProfile(true, 1.0).extract(repeated({255, 255, 255}, 3)),
              (RgbColor{254, 255, 254}));
}

// (20, 20, 20) sits at the threshold 20 and is dropped; (20, 20, 21) is kept and darkens the blend.
TEST(AverageProfile, DarkFilterThresholdIsTwenty) {
    const AverageProfile profile(true, 1.0);
    const PixelArray grey = repeated({120, 120, 120}, 10);
    const RgbColor grey_only = profile.extract(grey);
    EXPECT_EQ(profile.extract(joined({grey, repeated({20, 20, 20}, 10)})), grey_only);
    EXPECT_NE(profile.extract(joined({grey, repeated({20, 20, 21}, 10)})), grey_only);
    // With the filter off, the same (20, 20, 20) rows take part and shift the blend, which shows
    // that the filter caused the equality above.
    EXPECT_NE(AverageProfile(false, 1.0).extract(joined({grey, repeated({20, 20, 20}, 10)})),
              grey_only);
}

}  // namespace
}  // namespace tondoreel
