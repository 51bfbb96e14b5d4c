/*
 * Runs ModeProfile on small pools and compares the colour it returns. Table rows supply the filter
 * switch, the bits per channel and the pool, and one parameterised body builds the profile from
 * them. Together the rows show pixels grouped into bins, the fullest bin winning, ties settled by
 * key and the bin's lower end returned. Separate tests pin the defaults and the accepted range of
 * bits.
 */
#include "core/color/mode_profile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::PrintTo;

using testing::joined;
using testing::repeated;

struct ModeCase {
    // Becomes the test's suffix through the lambda that closes the table, so it must be unique and
    // hold only letters, digits and underscores.
    std::string name;
    bool filter_extremes;
    // High bits kept of each channel. A bin spans 2^(8 - bits) levels: with 5 that is 8, so 201
    // and 207 both land at 200; with 1 it is 128, so (200, 100, 50) becomes (128, 0, 0).
    int quantization_bits;
    PixelArray pixels;
    RgbColor expected;
};

class ModeCases : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeCases, CommonestBinsLowerEnd) {
    const ModeCase& c = GetParam();
    const ModeProfile profile(c.filter_extremes, c.quantization_bits);
    EXPECT_EQ(profile.extract(c.pixels), c.expected);
}

// In the in-band rows the extremes outnumber the greys, so the winner tells whether they were
// counted: ten greys pass and beat twelve black and twelve white, while nine are too few, all 21
// pixels count and black wins 12 to 9. In a tie red weighs most, then green, then blue, hence (0,
// 0, 8) ahead of (0, 8, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, ModeCases,
    ::testing::Values(
        ModeCase{"empty", true, 5, {}, {0, 0, 0}},
        ModeCase{"uniform_binned_down", true, 5, repeated({200, 100, 50}, 30), {200, 96, 48}},
        // Not the mean of the bin's pixels (204, 102, 53) but the bin's lower end.
        ModeCase{"bin_lower_end_not_mean",
                 true,
                 5,
                 joined({repeated({201, 101, 51}, 6), repeated({207, 103, 55}, 6)}),
                 {200, 96, 48}},
        // The dark bin cannot pass the band filter; with fewer than ten passing every pixel
        // counts and the tie goes to the smaller key.
        ModeCase{"tie_smaller_key_wins",
                 true,
                 5,
                 joined({repeated({8, 0, 0}, 5), repeated({0, 248, 248}, 5)}),
                 {0, 248, 248}},
        ModeCase{"tie_then_green_then_blue",
                 false,
                 5,
                 joined({repeated({0, 8, 0}, 4), repeated({0, 0, 8}, 4), repeated({0, 8, 8}, 4)}),
                 {0, 0, 8}},
        ModeCase{"count_beats_key",
                 false,
                 5,
                 joined({repeated({0, 0, 0}, 3), repeated({16, 16, 16}, 4)}),
                 {16, 16, 16}},
        ModeCase{"nine_in_band_count_everything",
                 true,
                 5,
                 joined({repeated({100, 100, 100}, 9), repeated({0, 0, 0}, 12)}),
                 {0, 0, 0}},
        ModeCase{"ten_in_band_drop_extremes",
                 true,
                 5,
                 joined({repeated({100, 100, 100}, 10), repeated({0, 0, 0}, 12),
                         repeated({255, 255, 255}, 12)}),
                 {96, 96, 96}},
        ModeCase{"extremes_counted_when_unfiltered",
                 false,
                 5,
                 joined({repeated({100, 100, 100}, 10), repeated({0, 0, 0}, 12)}),
                 {0, 0, 0}},
        ModeCase{"black_pool", true, 5, repeated({0, 0, 0}, 256), {0, 0, 0}},
        ModeCase{"eight_bits_keep_colour", true, 8, repeated({201, 101, 51}, 12), {201, 101, 51}},
        ModeCase{"eight_bits_tie_smaller_key",
                 false,
                 8,
                 joined({repeated({9, 0, 0}, 2), repeated({0, 250, 251}, 2)}),
                 {0, 250, 251}},
        ModeCase{"eight_bits_count_beats_key",
                 false,
                 8,
                 joined({repeated({9, 0, 0}, 2), repeated({0, 250, 251}, 3), {Pixel{0, 0, 0}}}),
                 {0, 250, 251}},
        ModeCase{"one_bit", false, 1, repeated({200, 100, 50}, 3), {128, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(ModeProfile, DefaultsAndNames) {
    const ModeProfile profile;
    EXPECT_TRUE(profile.filter_extremes);
    EXPECT_EQ(profile.quantization_bits, 5);
    EXPECT_EQ(profile.name(), "Mode");
    EXPECT_EQ(profile.description(), "Most common color, with extremes filtered");
}

// 0 and 9 are the nearest values outside the range, and the constructor itself must throw, before
// any pixels are involved.
TEST(ModeProfile, QuantizationBitsOutsideOneToEightAreRejected) {
    EXPECT_THROW(ModeProfile(true, 0), std::invalid_argument);
    EXPECT_THROW(ModeProfile(true, 9), std::invalid_argument);
}

}  // namespace
}  // namespace tondoreel
