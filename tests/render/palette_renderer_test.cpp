/*
 * Checks the raster that PaletteRenderer::render paints, pixel by pixel: the colour of each
 * region, the place of the disc and the background around it. pixel() reads what was painted and
 * painted() builds what is expected, both as four bytes, so the same checks serve RGB and RGBA
 * images. The expectations share one geometry: the centre is half the side rounded down, the
 * radius two less, and the wedges run counter-clockwise from straight below, a later one winning
 * the pixels it shares with an earlier one.
 */
#include "core/render/palette_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace tondoreel {
namespace {

using Bytes = std::array<std::uint8_t, 4>;  // RGB(A); alpha 0 unused in RGB images

// Rows lie one after another without padding: pixel (10, 2) of an RGB image of side 50 starts at
// byte (2 * 50 + 10) * 3 = 330. The coordinates are not checked, so callers must stay inside the
// image.
Bytes pixel(const PaletteImage& img, int x, int y) {
    const std::uint8_t* p =
        &img.pixels[(static_cast<std::size_t>(y) * img.size + x) * img.channels];
    // The fourth byte is read for RGBA only; in RGB it belongs to the next pixel, or lies past the
    // end for the last one.
    return {p[0], p[1], p[2], img.channels == 4 ? p[3] : std::uint8_t{0}};
}

Bytes painted(RgbColor c, int channels) {
    return {c.r, c.g, c.b, channels == 4 ? std::uint8_t{255} : std::uint8_t{0}};
}

// Black in RGB and clear black in RGBA. An RGB wedge painted black could not be told from it, so
// the test colours avoid black.
const Bytes BACKGROUND = {0, 0, 0, 0};

// 360 distinct colours, none of them black.
std::vector<RgbColor> distinct_colors(std::size_t n) {
    std::vector<RgbColor> colors;
    // Red counts from 1 to 250 and green goes up when it starts over: i = 249 gives (250, 1, 77),
    // i = 250 gives (1, 2, 77). The colours stay distinct up to n = 63750, after which green would
    // wrap to 0.
    for (std::size_t i = 0; i < n; ++i) {
        colors.push_back({static_cast<std::uint8_t>(1 + i % 250),
                          static_cast<std::uint8_t>(1 + i / 250), static_cast<std::uint8_t>(77)});
    }
    return colors;
}

// The order counts: the quadrants are expected by index, and the last colour on the centre pixel.
const std::vector<RgbColor> FOUR = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}};

TEST(PaletteRendererTest, KeepsItsResolution) {
    EXPECT_EQ(PaletteRenderer().resolution(), 4000);
    EXPECT_EQ(PaletteRenderer(2000).resolution(), 2000);
}

TEST(PaletteRendererTest, ImageModeFollowsTheBackgroundChoice) {
    const PaletteImage rgb = PaletteRenderer(50).render(FOUR);
    EXPECT_EQ(rgb.size, 50);
    EXPECT_EQ(rgb.channels, 3);
    EXPECT_EQ(rgb.pixels.size(), 50u * 50u * 3u);
    const PaletteImage rgba = PaletteRenderer(51).render(FOUR, true);
    EXPECT_EQ(rgba.size, 51);
    EXPECT_EQ(rgba.channels, 4);
    EXPECT_EQ(rgba.pixels.size(), 51u * 51u * 4u);
}

TEST(PaletteRendererTest, RefusesWhatItCannotPaint) {
    EXPECT_THROW(PaletteRenderer(100).render({}), std::invalid_argument);
    // The check covers the whole expression, so the throw may come from the constructor or from
    // render.
    EXPECT_THROW(PaletteRenderer(0).render(FOUR), std::invalid_argument);
    EXPECT_THROW(PaletteRenderer(-4).render(FOUR), std::invalid_argument);
}

// Which colour each region of the disc gets, for each background mode.
class RegionTest : public ::testing::TestWithParam<bool> {};

TEST_P(RegionTest, OneColourFillsTheWholeDisc) {
    const bool transparent = GetParam();
    const RgbColor teal{0, 128, 128};
    const PaletteImage img = PaletteRenderer(101).render(std::vector{teal}, transparent);
    const int c = 50;
    int disc = 0;
    for (int y = 0; y < img.size; ++y) {
        for (int x = 0; x < img.size; ++x) {
            const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
            // The centre is 50 and the radius 48; a pixel at exactly that distance still belongs
            // to the disc.
            if (d2 <= 48 * 48) {
                ASSERT_EQ(pixel(img, x, y), painted(teal, img.channels)) << x << ", " << y;
                ++disc;
            } else {
                ASSERT_EQ(pixel(img, x, y), BACKGROUND) << x << ", " << y;
            }
        }
    }
    EXPECT_NEAR(disc, 3.14159 * 48 * 48, 0.02 * 3.14159 * 48 * 48);
}

TEST_P(RegionTest, TwoColoursSplitAlongTheVerticalDiameter) {
    const bool transparent = GetParam();
    const std::vector<RgbColor> two = {{250, 0, 0}, {0, 0, 250}};
    const PaletteImage img = PaletteRenderer(100).render(two, transparent);
    const int c = 50;
    for (int y = 3; y <= 97; ++y) {
        for (int x = 3; x <= 97; ++x) {
            // The radius is 48; the outermost pixel is left out so that the split is tested and
            // not the rim.
            if ((x - c) * (x - c) + (y - c) * (y - c) > 47 * 47) {
                continue;
            }
            // The diameter itself is shared; the later wedge wins it.
            const RgbColor expected = x > c ? two[0] : two[1];
            ASSERT_EQ(pixel(img, x, y), painted(expected, img.channels)) << x << ", " << y;
        }
    }
}

TEST_P(RegionTest, FourColoursFillTheQuadrantsCounterClockwiseFromTheBottomRight) {
    const bool transparent = GetParam();
    const PaletteImage img = PaletteRenderer(100).render(FOUR, transparent);
    const int c = 50;
    for (int y = 3; y <= 97; ++y) {
        for (int x = 3; x <= 97; ++x) {
            // Pixels on the two axes lie on the border of two wedges and are left out.
            if (x == c || y == c || (x - c) * (x - c) + (y - c) * (y - c) > 47 * 47) {
                continue;
            }
            const bool right = x > c;
            const bool below = y > c;
            // A pixel at (60, 30) is right of the centre and above it, which gives index 1, the
            // top right.
            const std::size_t quadrant = below ? (right ? 0 : 3) : (right ? 1 : 2);
            ASSERT_EQ(pixel(img, x, y), painted(FOUR[quadrant], img.channels)) << x << ", " << y;
        }
    }
    // The apex belongs to every wedge and so to the last one.
    EXPECT_EQ(pixel(img, c, c), painted(FOUR[3], img.channels));
}

// The radius of 298 makes a rim of about 1872 pixels, five for a one-degree wedge, so no wedge is
// too thin to show. Smoothed edges would fail here, because their mixed colours are not in the
// allowed set.
TEST_P(RegionTest, HoldsOnlyTheBackgroundAndTheGivenColours) {
    const bool transparent = GetParam();
    const std::vector<RgbColor> colors = distinct_colors(360);
    const PaletteImage img = PaletteRenderer(600).render(colors, transparent);
    std::set<Bytes> allowed = {BACKGROUND};
    for (const RgbColor& color : colors) {
        allowed.insert(painted(color, img.channels));
    }
    std::set<Bytes> seen;
    for (int y = 0; y < img.size; ++y) {
        for (int x = 0; x < img.size; ++x) {
            seen.insert(pixel(img, x, y));
        }
    }
    EXPECT_EQ(seen, allowed);  // nothing else, and every wedge visible
}

TEST_P(RegionTest, CornersAndEverythingOutsideTheDiscKeepTheBackground) {
    const bool transparent = GetParam();
    for (const int size : {64, 101, 2001}) {
        const PaletteImage img = PaletteRenderer(size).render(distinct_colors(360), transparent);
        // The division is done in integers before the conversion, so side 101 gives 50.0, the
        // centre pixel of the disc, and not 50.5.
        const double c = size / 2;
        // Half a pixel of slack past the radius: for side 64 the limit is 30.5, and pixels between
        // 30 and 30.5 are not judged.
        const double outside = (c - 2) + 0.5;
        for (int y = 0; y < img.size; ++y) {
            for (int x = 0; x < img.size; ++x) {
                if ((x - c) * (x - c) + (y - c) * (y - c) > outside * outside) {
                    ASSERT_EQ(pixel(img, x, y), BACKGROUND) << size << ": " << x << ", " << y;
                }
            }
        }
        const int last = img.size - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_EQ(pixel(img, x, y), BACKGROUND) << size << ": corner " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, RegionTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Rgba" : "Rgb"; });

// With 360 one-degree wedges, pixels just inside the rim on the four axes.
class RimTest : public ::testing::TestWithParam<int> {};

TEST_P(RimTest, AxisPixelsCarryTheWedgesThatMeetThere) {
    const int size = GetParam();
    const std::vector<RgbColor> colors = distinct_colors(360);
    const PaletteImage img = PaletteRenderer(size).render(colors);
    const int c = size / 2;
    const int rim = c - 2 - 1;
    // Wedge w covers the angles from w to w + 1 degrees, so an axis lies on the border of two
    // wedges and either colour is accepted.
    auto one_of = [&](int x, int y, std::initializer_list<int> wedges) {
        std::set<Bytes> expected;
        for (const int w : wedges) {
            expected.insert(painted(colors[w], 3));
        }
        return expected.count(pixel(img, x, y)) == 1;
    };
    EXPECT_TRUE(one_of(c, c + rim, {0, 359})) << "below the centre";
    // One pixel aside is enough to leave the border: at side 400 it is about 0.29 degrees, inside
    // wedge 0 on the right or 359 on the left.
    EXPECT_TRUE(one_of(c + 1, c + rim, {0})) << "right of the point below";
    EXPECT_TRUE(one_of(c - 1, c + rim, {359})) << "left of the point below";
    EXPECT_TRUE(one_of(c + rim, c, {89, 90})) << "right of the centre";
    EXPECT_TRUE(one_of(c, c - rim, {179, 180})) << "above the centre";
    EXPECT_TRUE(one_of(c - rim, c, {269, 270})) << "left of the centre";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RimTest, ::testing::Values(400, 2001, 4000),
                         [](const auto& info) { return "side_" + std::to_string(info.param); });

// Centre, radius and margins: the disc touches the square from (2, 2) to (2c - 2, 2c - 2).
struct DiscPlacement {
    int resolution;
    int centre;
};

class PlacementTest : public ::testing::TestWithParam<DiscPlacement> {};

TEST_P(PlacementTest, DiscIsCentredWithATwoPixelMargin) {
    const auto [resolution, c] = GetParam();
    const PaletteImage img = PaletteRenderer(resolution).render(FOUR, true);
    const int r = c - 2;
    EXPECT_EQ(pixel(img, c, c), painted(FOUR[3], 4)) << "the apex is the centre pixel";
    // The four extreme points of the disc are painted; one step further out is background.
    for (const auto& [x, y, ox, oy] : {std::array{c, c - r, 0, -1}, std::array{c, c + r, 0, 1},
                                       std::array{c - r, c, -1, 0}, std::array{c + r, c, 1, 0}}) {
        // These points lie on borders between quadrants, so the check asks for paint and not for a
        // certain colour.
        EXPECT_NE(pixel(img, x, y), BACKGROUND) << x << ", " << y;
        EXPECT_EQ(pixel(img, x + ox, y + oy), BACKGROUND) << x + ox << ", " << y + oy;
    }
    // Rows and columns outside the bounding square stay clear.
    for (int k = 0; k < img.size; ++k) {
        // Side 8 has its disc in columns 2 to 6, which leaves 0, 1 and 7 clear. 2c - 1 is the
        // first line past the disc and still inside the image, since 2c is at most the side.
        for (const int edge : {0, 1, 2 * c - 1}) {
            ASSERT_EQ(pixel(img, k, edge), BACKGROUND) << k << ", " << edge;
            ASSERT_EQ(pixel(img, edge, k), BACKGROUND) << edge << ", " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PlacementTest,
                         ::testing::Values(DiscPlacement{4000, 2000}, DiscPlacement{2001, 1000},
                                           DiscPlacement{2000, 1000}, DiscPlacement{101, 50},
                                           DiscPlacement{8, 4}, DiscPlacement{7, 3}),
                         [](const auto& info) {
                             return "side_" + std::to_string(info.param.resolution);
                         });

}  // namespace
}  // namespace tondoreel
