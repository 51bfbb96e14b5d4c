/*
 * Runs MedianProfile on small pixel pools and compares the colour it returns with a worked-out
 * answer. A table row carries the dark-filter switch, a pool and the expected colour, and one
 * parameterised body builds the profile and extracts from the pool. The rows probe how the median
 * is formed and when the dark filter steps aside.
 */
#include "core/color/median_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::PrintTo;

using testing::joined;
using testing::repeated;

struct MedianCase {
    std::string name;
    bool filter_dark;
    PixelArray pixels;
    RgbColor expected;
};

class MedianCases : public ::testing::TestWithParam<MedianCase> {};

// Channels are ranked separately, so the answer need not be a pixel of the pool:
// odd_count_middle_value takes red 50 from its first pixel, green 150 from its third and blue 8
// from its second.
TEST_P(MedianCases, PerChannelMedianTruncated) {
    const MedianCase& c = GetParam();
    EXPECT_EQ(MedianProfile(c.filter_dark).extract(c.pixels), c.expected);
}

// In the black-and-200 pools black leads by one, so the median shows whether the filter acted. Ten
// bright and eleven black give 200 filtered, 0 unfiltered; nine bright are too few to filter, so
// all nineteen count and the tenth smallest is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MedianCases,
    ::testing::Values(
        MedianCase{"empty", true, {}, {0, 0, 0}},
        MedianCase{"odd_count_middle_value",
                   true,
                   {{50, 200, 7}, {60, 100, 8}, {40, 150, 9}},
                   {50, 150, 8}},
        // 100.5, 1.5 and 4.5 all truncate downward.
        MedianCase{"even_count_mean_truncated", true, {{100, 0, 0}, {101, 3, 9}}, {100, 1, 4}},
        MedianCase{"even_count_four_values",
                   true,
                   {{40, 1, 200}, {10, 2, 100}, {30, 3, 101}, {20, 4, 250}},
                   {25, 2, 150}},
        MedianCase{"dark_pixels_dropped",
                   true,
                   joined({repeated({200, 200, 200}, 10), repeated({0, 0, 0}, 11)}),
                   {200, 200, 200}},
        MedianCase{"dark_pixels_kept_unfiltered",
                   false,
                   joined({repeated({200, 200, 200}, 10), repeated({0, 0, 0}, 11)}),
                   {0, 0, 0}},
        // (15, 15, 15) sits exactly at the threshold and is dropped; (15, 15, 16) stays.
        MedianCase{"threshold_15_is_strict",
                   true,
                   joined({repeated({15, 15, 16}, 10), repeated({15, 15, 15}, 11)}),
                   {15, 15, 16}},
        MedianCase{"too_few_bright_keeps_all",
                   true,
                   joined({repeated({200, 200, 200}, 9), repeated({0, 0, 0}, 10)}),
                   {0, 0, 0}},
        MedianCase{"black_pool", true, repeated({0, 0, 0}, 256), {0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(MedianProfile, DefaultsAndNames) {
    const MedianProfile profile;
    EXPECT_TRUE(profile.filter_dark);
    EXPECT_EQ(profile.name(), "Median");
    EXPECT_EQ(profile.description(), "Median color, resistant to outliers");
}

}  // namespace
}  // namespace tondoreel
