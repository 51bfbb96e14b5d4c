/*
 * Tests the horizontal strip at three levels: its default height, the mapping from a column to a
 * wedge, and the painted raster. The raster tests take strip_wedge_at as their reference for each
 * column, so the parameterised cases that fix its values by hand carry the others.
 */
#include "core/render/strip_renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tondoreel {
namespace {

RgbColor pixel(const StripImage& img, int x, int y) {
    // Rows follow each other without padding, three bytes a pixel: in a strip 100 wide, pixel (1,
    // 2) starts at (2 * 100 + 1) * 3 = 603.
    const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Colours that differ from wedge to wedge in every channel.
std::vector<RgbColor> distinct(std::size_t n) {
    // Red runs from 1 to 250 and green steps up when it restarts: index 249 gives (250, 1, 90),
    // index 250 gives (1, 2, 90). The pairs stay unique up to 63750 colours, and no channel is
    // zero, so an unpainted black pixel cannot pass for a wedge.
    std::vector<RgbColor> colors;
    for (std::size_t i = 0; i < n; ++i) {
        colors.push_back({static_cast<std::uint8_t>(1 + i % 250),
                          static_cast<std::uint8_t>(1 + i / 250), static_cast<std::uint8_t>(90)});
    }
    return colors;
}

TEST(StripHeightTest, AQuarterOfTheWidthAndNeverNothing) {
    EXPECT_EQ(strip_height_for(4000), 1000);
    // 2001 / 4 is rounded down to 500; for widths below 4 the same division would give 0, and the
    // height is held at 1.
    EXPECT_EQ(strip_height_for(2001), 500);
    EXPECT_EQ(strip_height_for(16), 4);
    EXPECT_EQ(strip_height_for(3), 1);
    EXPECT_EQ(strip_height_for(1), 1);
}

struct ColumnCase {
    int x;
    int width;
    std::size_t wedges;
    std::size_t expected;
};

class StripWedgeAtTest : public ::testing::TestWithParam<ColumnCase> {};

// Each expected value equals (x + 0.5) * wedges / width rounded down. For column 2 of 8 with 4
// wedges that is 2.5 * 4 / 8 = 1.25, so wedge 1.
TEST_P(StripWedgeAtTest, TheWedgeThatCoversTheColumnsCentre) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(strip_wedge_at(c.x, c.width, c.wedges), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, StripWedgeAtTest,
    ::testing::Values(ColumnCase{0, 8, 4, 0}, ColumnCase{1, 8, 4, 0}, ColumnCase{2, 8, 4, 1},
                      ColumnCase{7, 8, 4, 3},
                      // 360 wedges over 4000 columns: wedge i from 11.11 i; column 11's centre
                      // 11.5 is past wedge 1's start, column 10's is not.
                      ColumnCase{10, 4000, 360, 0}, ColumnCase{11, 4000, 360, 1},
                      ColumnCase{3999, 4000, 360, 359},
                      // More wedges than columns: the wedge under each centre, the rest unseen.
                      ColumnCase{0, 16, 360, 11}, ColumnCase{15, 16, 360, 348},
                      // One wedge fills every column.
                      ColumnCase{0, 5, 1, 0}, ColumnCase{4, 5, 1, 0}));

TEST(StripRendererTest, BandsRunFromLeftToRightAndEveryRowIsAlike) {
    const std::vector<RgbColor> colors = distinct(7);
    const StripImage img = render_strip(colors, 100, 13);
    ASSERT_EQ(img.width, 100);
    ASSERT_EQ(img.height, 13);
    ASSERT_EQ(img.pixels.size(), 100u * 13u * 3u);
    std::size_t previous = 0;
    for (int x = 0; x < img.width; ++x) {
        const std::size_t wedge = strip_wedge_at(x, 100, colors.size());
        EXPECT_GE(wedge, previous);  // never back in time
        previous = wedge;
        for (int y = 0; y < img.height; ++y) {
            ASSERT_EQ(pixel(img, x, y), colors[wedge]) << x << ", " << y;
        }
    }
    EXPECT_EQ(pixel(img, 0, 0), colors.front());
    EXPECT_EQ(pixel(img, 99, 12), colors.back());
}

TEST(StripRendererTest, EveryWedgeOfADefaultPaletteGetsItsBandAndNoOtherColourShows) {
    const std::vector<RgbColor> colors = distinct(360);
    const StripImage img = render_strip(colors, 4000, 2);
    std::vector<int> columns(colors.size(), 0);
    for (int x = 0; x < img.width; ++x) {
        // One row is enough here, as the test above compares every row.
        const RgbColor seen = pixel(img, x, 1);
        const std::size_t wedge = strip_wedge_at(x, 4000, colors.size());
        ASSERT_EQ(seen, colors[wedge]);
        ++columns[wedge];
    }
    // 4000 / 360 = 11.1 columns a wedge: every band 11 or 12 wide.
    for (const int count : columns) {
        // The counts add up to 4000, so 40 bands are 12 wide and 320 are 11: 480 + 3520. A skipped
        // wedge would show as a count of 0.
        EXPECT_TRUE(count == 11 || count == 12) << count;
    }
}

TEST(StripRendererTest, RefusesWhatItCannotPaint) {
    const std::vector<RgbColor> one = {{1, 2, 3}};
    // Each call has one bad argument and is valid otherwise, so the exception can be traced to it:
    // no colours, no width, no height, a negative width.
    EXPECT_THROW(render_strip({}, 10, 10), std::invalid_argument);
    EXPECT_THROW(render_strip(one, 0, 10), std::invalid_argument);
    EXPECT_THROW(render_strip(one, 10, 0), std::invalid_argument);
    EXPECT_THROW(render_strip(one, -1, 10), std::invalid_argument);
}

}  // namespace
}  // namespace tondoreel
