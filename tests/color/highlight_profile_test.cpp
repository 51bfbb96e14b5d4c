#include "core/color/highlight_profile.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/color/average_profile.h"
#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::grey_ramp;
using testing::joined;
using testing::repeated;

TEST(HighlightProfile, DefaultsAndNames) {
    const HighlightProfile profile;
    EXPECT_EQ(profile.low_percentile, 75.0);
    EXPECT_EQ(profile.high_percentile, 95.0);
    EXPECT_EQ(profile.name(), "Highlight");
    EXPECT_EQ(profile.description(), "Bright pixels emphasized, captures scene glow");
}

TEST(HighlightProfile, PercentileBandOfTheGreyRamp) {
    // Positions 191.25 and 242.25 of the ramp, interpolated.
    EXPECT_EQ(HighlightProfile().extract(grey_ramp()), (RgbColor{217, 217, 217}));
    // Whole positions: 0 and 255 take every grey below 245, mean 122.
    EXPECT_EQ(HighlightProfile(0, 100).extract(grey_ramp()), (RgbColor{122, 122, 122}));
    // From 127.5 to 191.25: greys 128 to 191.
    EXPECT_EQ(HighlightProfile(50, 75).extract(grey_ramp()), (RgbColor{159, 159, 159}));
}

// The band reaches 250 here, but pixels at 245 and brighter never count.
TEST(HighlightProfile, GlareIsExcludedFromTheBand) {
    const PixelArray pool = joined({repeated({100, 100, 100}, 200), repeated({250, 250, 250}, 56)});
    EXPECT_EQ(HighlightProfile().extract(pool), (RgbColor{100, 100, 100}));
    // Channel sum 734 (brightness 244.67) is still in, 735 (exactly 245) is out.
    const PixelArray edge = joined({repeated({240, 240, 240}, 10), repeated({244, 245, 245}, 10),
                                    repeated({245, 245, 245}, 10)});
    EXPECT_EQ(HighlightProfile(0, 100).extract(edge), (RgbColor{242, 242, 242}));
}

TEST(HighlightProfile, NothingSelectedFallsBackToBoostedAverage) {
    const PixelArray glare = joined({repeated({255, 255, 230}, 20), repeated({250, 245, 255}, 5)});
    const RgbColor result = HighlightProfile().extract(glare);
    EXPECT_EQ(result, AverageProfile().extract(glare));
    EXPECT_NE(result, AverageProfile(true, 1.0).extract(glare));
}

TEST(HighlightProfile, PercentagesOutsideZeroToHundredAreRejected) {
    EXPECT_THROW(HighlightProfile(-1, 95), std::invalid_argument);
    EXPECT_THROW(HighlightProfile(75, 100.5), std::invalid_argument);
}

}  // namespace
}  // namespace tondoreel
