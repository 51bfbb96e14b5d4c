/*
 * Pins the numbers of the colour conversions: RGB to HSV and Lab, both ways back, the saturation
 * boost and the final cut to whole levels. Tables of named rows feed one parameterised test per
 * function, and single tests cover order, empty input and round trips. The conversions back return
 * unrounded channels, so truncated is applied separately, and tiny errors from 32-bit arithmetic
 * can then become a whole level. Tolerances are therefore part of what is tested, and loosening
 * them can hide a changed result.
 */
#include "core/color/color_space.h"

#include <gtest/gtest.h>

#include <string>

#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::PrintTo;

struct HsvCase {
    std::string name;
    Pixel pixel;
    float h;
    float s;
    float v;
};

// The leading :: is needed throughout: inside this namespace, plain testing means
// tondoreel::testing, where the fixtures live, and not GoogleTest.
class HsvCases : public ::testing::TestWithParam<HsvCase> {};

TEST_P(HsvCases, ConvertsEachRow) {
    const HsvCase& c = GetParam();
    const HsvArray hsv = rgb_to_hsv(PixelArray{c.pixel});
    ASSERT_EQ(hsv.size(), 1u);
    // Hue is in degrees, where neighbouring 32-bit values near 330 lie about 3e-5 apart, so it
    // needs a wider tolerance than saturation and value, which stay within 0 to 1.
    EXPECT_NEAR(hsv[0].h, c.h, 1e-4);
    EXPECT_NEAR(hsv[0].s, c.s, 1e-7);
    EXPECT_NEAR(hsv[0].v, c.v, 1e-7);
}

// Tie rows have two equal highest channels, and either branch must agree: yellow is 60 x 1 from
// red and 60 x (2 - 1) from green. The lambda at the end turns each row's name into the test name,
// so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, HsvCases,
    ::testing::Values(HsvCase{"red", {255, 0, 0}, 0, 1, 1}, HsvCase{"black", {0, 0, 0}, 0, 0, 0},
                      HsvCase{"grey", {128, 128, 128}, 0, 0, 128.0f / 255.0f},
                      HsvCase{"magenta", {255, 0, 255}, 300, 1, 1},
                      HsvCase{"orange", {255, 128, 0}, 30.1176f, 1, 1},
                      // A negative hue sector wraps around by 6.
                      HsvCase{"rose", {255, 0, 128}, 329.8824f, 1, 1},
                      HsvCase{"yellow_tie", {255, 255, 0}, 60, 1, 1},
                      HsvCase{"cyan_tie", {0, 255, 255}, 180, 1, 1},
                      HsvCase{"dim_blue", {20, 40, 80}, 220, 0.75f, 80.0f / 255.0f}),
    [](const auto& info) { return info.param.name; });

// Exactly one quarter in exact arithmetic, but the 32-bit quotient lands on either side.
TEST(RgbToHsv, QuarterSaturationFallsEitherSideIn32Bit) {
    const HsvArray hsv = rgb_to_hsv(PixelArray{{128, 96, 96}, {200, 150, 150}});
    // Dividing the whole levels, 32 / 128, would give exactly 0.25 and fail here. The next 32-bit
    // value above 0.25 is about 3e-8 away, so the 1e-8 tolerance below admits that value alone.
    EXPECT_GT(hsv[0].s, 0.25f);
    EXPECT_NEAR(hsv[0].s, 0.25000003, 1e-8);
    EXPECT_LT(hsv[1].s, 0.25f);
    EXPECT_NEAR(hsv[1].s, 0.24999999, 1e-8);
}

TEST(ColorSpace, EmptyArraysGiveEmptyArrays) {
    EXPECT_TRUE(rgb_to_hsv({}).empty());
    EXPECT_TRUE(rgb_to_lab({}).empty());
}

TEST(ColorSpace, RowsKeepInputOrder) {
    const PixelArray pixels = {{0, 0, 0}, {255, 0, 0}, {255, 255, 255}};
    const HsvArray hsv = rgb_to_hsv(pixels);
    const LabArray lab = rgb_to_lab(pixels);
    // A wrong size stops the test here, before the indexing below could read past the end.
    ASSERT_EQ(hsv.size(), 3u);
    ASSERT_EQ(lab.size(), 3u);
    EXPECT_EQ(hsv[0].v, 0.0f);
    EXPECT_EQ(hsv[1].s, 1.0f);
    EXPECT_EQ(hsv[2].s, 0.0f);
    EXPECT_EQ(lab[0].l, 0.0);
    EXPECT_NEAR(lab[1].l, 53.2408, 5e-5);
    EXPECT_NEAR(lab[2].l, 100.0, 5e-5);
}

struct HsvToRgbCase {
    std::string name;
    double h, s, v;
    double r, g, b;
};

class HsvToRgbCases : public ::testing::TestWithParam<HsvToRgbCase> {};

TEST_P(HsvToRgbCases, PicksSectorUnclipped) {
    const HsvToRgbCase& c = GetParam();
    const ColorTriple rgb = hsv_to_rgb(c.h, c.s, c.v);
    EXPECT_NEAR(rgb.r, c.r, 1e-9);
    EXPECT_NEAR(rgb.g, c.g, 1e-9);
    EXPECT_NEAR(rgb.b, c.b, 1e-9);
}

// Fractions such as 127.5 show that nothing is rounded. For green_pastel, value 0.8 gives the top
// channel 204, and saturation 0.5 leaves the other two at half of it, 102.
INSTANTIATE_TEST_SUITE_P(Table, HsvToRgbCases,
                         ::testing::Values(HsvToRgbCase{"red", 0, 1, 1, 255, 0, 0},
                                           HsvToRgbCase{"orange", 30, 1, 1, 255, 127.5, 0},
                                           HsvToRgbCase{"green_pastel", 120, 0.5, 0.8, 102, 204,
                                                        102},
                                           HsvToRgbCase{"cyan", 180, 1, 1, 0, 255, 255},
                                           HsvToRgbCase{"blue_half", 240, 1, 0.5, 0, 0, 127.5},
                                           HsvToRgbCase{"magenta", 300, 1, 1, 255, 0, 255},
                                           HsvToRgbCase{"grey", 200, 0, 0.4, 102, 102, 102},
                                           // Out-of-range inputs are not clipped.
                                           HsvToRgbCase{"value_above_one", 0, 0, 2, 510, 510, 510}),
                         [](const auto& info) { return info.param.name; });

TEST(HsvToRgb, InvertsRgbToHsv) {
    const PixelArray pixels = {{255, 128, 0}, {12, 200, 99}, {128, 96, 96}, {3, 7, 250}};
    const HsvArray hsv = rgb_to_hsv(pixels);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const ColorTriple rgb = hsv_to_rgb(hsv[i].h, hsv[i].s, hsv[i].v);
        // Within a sector a channel moves 255 / 60 = 4.25 levels per degree, so a 32-bit hue error
        // of 3e-5 degrees shifts it by about 1.3e-4, inside the tolerance.
        EXPECT_NEAR(rgb.r, pixels[i][0], 1e-3) << i;
        EXPECT_NEAR(rgb.g, pixels[i][1], 1e-3) << i;
        EXPECT_NEAR(rgb.b, pixels[i][2], 1e-3) << i;
    }
}

struct LabCase {
    std::string name;
    Pixel pixel;
    double l, a, b;
};

class RgbToLabCases : public ::testing::TestWithParam<LabCase> {};

TEST_P(RgbToLabCases, MatchesToFourDecimals) {
    const LabCase& c = GetParam();
    const LabArray lab = rgb_to_lab(PixelArray{c.pixel});
    ASSERT_EQ(lab.size(), 1u);
    EXPECT_NEAR(lab[0].l, c.l, 1e-4);
    EXPECT_NEAR(lab[0].a, c.a, 1e-4);
    EXPECT_NEAR(lab[0].b, c.b, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, RgbToLabCases,
                         ::testing::Values(LabCase{"red", {255, 0, 0}, 53.2408, 80.0925, 67.2032},
                                           LabCase{"black", {0, 0, 0}, 0, 0, 0},
                                           LabCase{"white", {255, 255, 255}, 100, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// The expected blue is called bl because b is already the Lab coordinate. A tolerance of 0 demands
// the exact value, which suits rows whose channels all end on a clipping limit.
struct LabToRgbCase {
    std::string name;
    double l, a, b;
    double r, g, bl;
    double tolerance;
};

class LabToRgbCases : public ::testing::TestWithParam<LabToRgbCase> {};

TEST_P(LabToRgbCases, ClipsEachChannel) {
    const LabToRgbCase& c = GetParam();
    const ColorTriple rgb = lab_to_rgb(c.l, c.a, c.b);
    EXPECT_NEAR(rgb.r, c.r, c.tolerance);
    EXPECT_NEAR(rgb.g, c.g, c.tolerance);
    EXPECT_NEAR(rgb.b, c.bl, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabToRgbCases,
    ::testing::Values(LabToRgbCase{"black", 0, 0, 0, 0, 0, 0, 0},
                      // Red 179.62 fits; green (-59.59) and blue (294.80) are clipped.
                      LabToRgbCase{"out_of_gamut", 50, 100, -100, 179.62, 0, 255, 0.005},
                      // At or below L 7.9996248 Y comes from the linear branch.
                      LabToRgbCase{"linear_branch_l5", 5, 0, 0, 16.8377, 16.8377, 16.8377, 1e-4},
                      LabToRgbCase{"far_out_of_gamut", 100, 0, -300, 0, 255, 255, 0}),
    [](const auto& info) { return info.param.name; });

TEST(LabRoundTrip, WhiteComesBackOneLowerInRedAndBlue) {
    const LabArray lab = rgb_to_lab(PixelArray{{255, 255, 255}});
    const ColorTriple rgb = lab_to_rgb(lab[0]);
    // This tolerance reaches up to about 255 itself, so the strict comparison below is what proves
    // that red falls short and will lose a level when truncated.
    EXPECT_NEAR(rgb.r, 254.99999, 1e-5);
    EXPECT_LT(rgb.r, 255.0);
    EXPECT_EQ(rgb.g, 255.0);  // 255.00002 before clipping
    EXPECT_NEAR(rgb.b, 254.999997, 1e-6);
    EXPECT_LT(rgb.b, 255.0);
    EXPECT_EQ(truncated(rgb), (RgbColor{254, 255, 254}));
}

struct RoundTripCase {
    std::string name;
    Pixel pixel;
    RgbColor expected;
};

class LabRoundTrips : public ::testing::TestWithParam<RoundTripCase> {};

// Decoding sRGB in 32-bit moves these colours across a whole level on the way back, one way or
// the other; decoded in 64-bit they would come back as (0, 0, 7), (127, 64, 200) and
// (60, 120, 89).
TEST_P(LabRoundTrips, ThirtyTwoBitDecodingShowsAfterTruncation) {
    const RoundTripCase& c = GetParam();
    // The comparison is exact: after truncation a drift of one level is a failure, however small
    // the error that caused it.
    EXPECT_EQ(truncated(lab_to_rgb(rgb_to_lab(PixelArray{c.pixel})[0])), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LabRoundTrips,
                         ::testing::Values(RoundTripCase{"dark_blue", {0, 0, 7}, {0, 0, 6}},
                                           RoundTripCase{"violet", {128, 64, 200}, {128, 64, 200}},
                                           RoundTripCase{"sea_green", {60, 120, 90}, {60, 120, 90}},
                                           RoundTripCase{
                                               "white", {255, 255, 255}, {254, 255, 254}}),
                         [](const auto& info) { return info.param.name; });

struct BoostCase {
    std::string name;
    RgbColor input;
    double factor;
    RgbColor expected;
};

class BoostCases : public ::testing::TestWithParam<BoostCase> {};

TEST_P(BoostCases, ScalesDistanceFromGreyAndTruncates) {
    const BoostCase& c = GetParam();
    EXPECT_EQ(boost_saturation(c.input, c.factor), c.expected);
}

// The expected values scale each channel's distance from the mean of the three. For pink the mean
// is 133.33, so red becomes 133.33 + 1.25 x 66.67 = 216.67 and the others 133.33 - 1.25 x 33.33 =
// 91.67, cut to 216 and 91. Greys have no distance to scale, so no factor changes them.
INSTANTIATE_TEST_SUITE_P(
    Table, BoostCases,
    ::testing::Values(BoostCase{"pink", {200, 100, 100}, 1.25, {216, 91, 91}},
                      BoostCase{"sky", {100, 150, 200}, 1.25, {87, 150, 212}},
                      // 122.5 and 97.5 truncate downward.
                      BoostCase{"halves_truncate", {120, 110, 100}, 1.25, {122, 110, 97}},
                      // s = 0.96: capped at 1, red reaches 256.67 and is clipped.
                      BoostCase{"capped_and_clipped", {250, 10, 10}, 1.25, {255, 6, 6}},
                      BoostCase{
                          "light_colour_default_factor", {200, 120, 101}, 1.3, {217, 113, 89}},
                      BoostCase{"factor_one_keeps", {200, 120, 101}, 1.0, {200, 120, 101}},
                      BoostCase{"black", {0, 0, 0}, 1.25, {0, 0, 0}},
                      BoostCase{"white", {255, 255, 255}, 3.0, {255, 255, 255}},
                      BoostCase{"grey", {77, 77, 77}, 0.5, {77, 77, 77}}),
    [](const auto& info) { return info.param.name; });

TEST(BoostSaturation, DefaultFactorIsOnePointThree) {
    // Uses the same colour as the light_colour_default_factor row, so both must agree. A default
    // of 1.25 would give red 214 instead of 217.
    EXPECT_EQ(boost_saturation({200, 120, 101}), (RgbColor{217, 113, 89}));
}

TEST(Truncated, ClipsAndTruncatesTowardZero) {
    // Rounding to nearest would turn 254.999 into 255 and 0.999 into 1, so this line separates
    // truncation from rounding.
    EXPECT_EQ(truncated({254.999, 0.999, 17.5}), (RgbColor{254, 0, 17}));
    EXPECT_EQ(truncated({-3.5, 300.0, 255.0}), (RgbColor{0, 255, 255}));
}

}  // namespace
}  // namespace tondoreel
