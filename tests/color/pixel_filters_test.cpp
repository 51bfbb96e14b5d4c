/*
 * Exercises the two brightness filters, one with a lower bound and one with a lower and an upper
 * bound, and the rule they share: if fewer than ten pixels pass, the whole input comes back.
 * Boundary rows go through run_filter, which maps an enumerator to a concrete call. The later
 * tests build mixed pools with small helpers to check the limit of ten, the order of the output
 * and empty input.
 */
#include "core/color/pixel_filters.h"

#include <gtest/gtest.h>

#include <string>

#include "pixel_fixtures.h"

namespace tondoreel {
namespace {

using testing::PrintTo;

using testing::joined;
using testing::repeated;

// The first two pass their thresholds explicitly, the DEFAULT ones leave them out, so the rows
// using those pin the default arguments of the filters.
enum class Filter { DARK_15, BAND_20_235, DARK_DEFAULT, BAND_DEFAULT };

PixelArray run_filter(Filter filter, PixelView pixels) {
    switch (filter) {
        case Filter::DARK_15:
            return filter_dark_pixels(pixels, 15);
        case Filter::BAND_20_235:
            return filter_extreme_pixels(pixels, 20, 235);
        case Filter::DARK_DEFAULT:
            return filter_dark_pixels(pixels);
        case Filter::BAND_DEFAULT:
            return filter_extreme_pixels(pixels);
    }
    // A scoped enum can hold a value that has no enumerator, so the function still needs a return
    // after the switch.
    return {};
}

struct BoundaryCase {
    std::string name;
    Filter filter;
    Pixel pixel;
    bool passes;
};

class FilterBoundary : public ::testing::TestWithParam<BoundaryCase> {};

// Ten copies of the pixel under test plus one black marker that always fails: a passing pixel
// yields just the ten copies, a failing one leaves fewer than ten and so the whole input.
TEST_P(FilterBoundary, StrictComparisonDecides) {
    const BoundaryCase& c = GetParam();
    // Without the marker, ten passing copies and an untouched input would be the same array, and
    // neither branch below could tell passing from failing.
    const PixelArray input = joined({repeated(c.pixel, 10), {Pixel{0, 0, 0}}});
    const PixelArray output = run_filter(c.filter, input);
    if (c.passes) {
        EXPECT_EQ(output, repeated(c.pixel, 10));
    } else {
        EXPECT_EQ(output, input);
    }
}

// Brightness is the mean of the channels with its fraction kept: (15, 15, 16) has 15.33 and passes
// 15, and (234, 235, 235) has 234.67 and stays below 235. A mean rounded to a whole number would
// fail these rows.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, FilterBoundary,
    ::testing::Values(
        BoundaryCase{"dark_at_threshold_fails", Filter::DARK_15, {15, 15, 15}, false},
        BoundaryCase{"dark_just_above_passes", Filter::DARK_15, {15, 15, 16}, true},
        BoundaryCase{"band_at_low_fails", Filter::BAND_20_235, {20, 20, 20}, false},
        BoundaryCase{"band_above_low_passes", Filter::BAND_20_235, {21, 20, 20}, true},
        BoundaryCase{"band_at_high_fails", Filter::BAND_20_235, {235, 235, 235}, false},
        BoundaryCase{"band_below_high_passes", Filter::BAND_20_235, {234, 235, 235}, true},
        BoundaryCase{"dark_default_is_15", Filter::DARK_DEFAULT, {15, 15, 15}, false},
        BoundaryCase{"dark_default_passes_16", Filter::DARK_DEFAULT, {16, 15, 15}, true},
        BoundaryCase{"band_default_high_is_240", Filter::BAND_DEFAULT, {240, 240, 240}, false},
        BoundaryCase{"band_default_below_240", Filter::BAND_DEFAULT, {239, 240, 240}, true},
        BoundaryCase{"band_default_low_is_15", Filter::BAND_DEFAULT, {15, 15, 15}, false}),
    [](const auto& info) { return info.param.name; });

// Passing pixels are distinct and interleaved with failing ones, so order and selection both
// show.
PixelArray interleaved(int passing) {
    // Holds for up to 46 passing pixels. Beyond that the filler (46, 0, 0) is added, whose mean of
    // 15.33 passes the dark filter.
    PixelArray pixels;
    for (int i = 0; i < passing; ++i) {
        pixels.push_back({std::uint8_t(100 + i), 100, 100});
        if (i % 2 == 0) {
            pixels.push_back({std::uint8_t(i), 0, 0});
        }
    }
    return pixels;
}

// Must use the same colours as interleaved(), since its result is the expected output for that
// pool.
PixelArray passing_only(int passing) {
    PixelArray pixels;
    for (int i = 0; i < passing; ++i) {
        pixels.push_back({std::uint8_t(100 + i), 100, 100});
    }
    return pixels;
}

// interleaved(9) has 14 pixels, five of them failing, and all 14 must return; interleaved(10) has
// 15 and must shrink to ten.
TEST(PixelFilters, NinePassingReturnWholeInputTenReturnJustThose) {
    for (Filter filter : {Filter::DARK_15, Filter::BAND_20_235}) {
        const PixelArray nine = interleaved(9);
        EXPECT_EQ(run_filter(filter, nine), nine);
        EXPECT_EQ(run_filter(filter, interleaved(10)), passing_only(10));
    }
}

// No pixel passes, so the whole input is returned, which is itself empty.
TEST(PixelFilters, EmptyStaysEmpty) {
    EXPECT_TRUE(filter_dark_pixels({}, 15).empty());
    EXPECT_TRUE(filter_extreme_pixels({}, 20, 235).empty());
}

TEST(PixelFilters, BandDropsBothEndsKeepingOrder) {
    const PixelArray input = joined({repeated({255, 255, 255}, 3), passing_only(12),
                                     repeated({0, 0, 0}, 3), repeated({250, 250, 250}, 2)});
    // Twelve pixels in the band clear the limit of ten; with nine, the white and black ones would
    // come back too.
    EXPECT_EQ(filter_extreme_pixels(input, 20, 235), passing_only(12));
    // The dark filter has no upper bound.
    EXPECT_EQ(filter_dark_pixels(input, 15), joined({repeated({255, 255, 255}, 3), passing_only(12),
                                                     repeated({250, 250, 250}, 2)}));
}

}  // namespace
}  // namespace tondoreel
