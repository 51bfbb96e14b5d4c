/*
 * Checks fill_wedges by painting wheels whose colours encode the wedge index and reading that
 * index back from the pixels. One suite compares the result with a slow per-pixel fill built on
 * wedge_boundaries, in_disc and in_wedge. Another compares it with plain trigonometry, which uses
 * none of those helpers and so also catches a wrong starting ray or direction. The last tests pin
 * the boundary rays on the axes and the refusal of an empty colour list.
 */
#include "core/render/sector_filler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

namespace tondoreel {
namespace {

// A distinct, non-background colour for every wedge index.
std::vector<RgbColor> numbered_colors(std::size_t n) {
    std::vector<RgbColor> colors;
    for (std::size_t i = 0; i < n; ++i) {
        // Index plus one is split into red (low byte) and green (high byte), while blue stays at
        // 0x80 to mark a painted pixel. Index 299 gives v = 300, so red 44 and green 1.
        const std::size_t v = i + 1;
        colors.push_back({static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(0x80)});
    }
    return colors;
}

// The buffer starts zeroed, so a pixel the fill leaves alone keeps blue 0, which wedge_at reads as
// background.
std::vector<std::uint8_t> fast_fill(int size, int channels, std::size_t n) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * channels, 0);
    fill_wedges({pixels.data(), size, channels}, numbered_colors(n));
    return pixels;
}

// Pixel by pixel: the last wedge, in list order, whose closed sector holds the pixel.
std::vector<std::uint8_t> reference_fill(int size, int channels, std::size_t n) {
    const std::vector<RgbColor> colors = numbered_colors(n);
    const std::vector<WedgeDirection> bounds = wedge_boundaries(n);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * channels, 0);
    const int c = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!in_disc(x - c, y - c, c - 2)) {
                continue;
            }
            // Counting down and stopping at the first hit gives a pixel on a shared ray to the
            // later wedge. The test precedes the decrement, so the body sees n - 1 down to 0.
            for (std::size_t i = n; i-- > 0;) {
                // The last wedge closes on bounds[0]; with a single wedge both rays are bounds[0].
                if (in_wedge(bounds[i], bounds[(i + 1) % n], x - c, y - c)) {
                    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * channels];
                    p[0] = colors[i].r;
                    p[1] = colors[i].g;
                    p[2] = colors[i].b;
                    if (channels == 4) {
                        p[3] = 255;
                    }
                    break;
                }
            }
        }
    }
    return pixels;
}

// The wedge index painted at (x, y), or -1 for the background.
int wedge_at(const std::vector<std::uint8_t>& pixels, int size, int channels, int x, int y) {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * channels];
    if (p[2] == 0) {
        return -1;
    }
    // Undoes the encoding of numbered_colors: red 44 and green 1 give 300 - 1 = 299.
    return (p[0] | (p[1] << 8)) - 1;
}

const std::size_t WEDGE_COUNTS[] = {1, 2, 3, 4, 7, 360, 3600};

class FastFillerTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FastFillerTest, PaintsExactlyThePixelsOfThePerPixelRule) {
    const auto [size, channels] = GetParam();
    for (const std::size_t wedges : WEDGE_COUNTS) {
        if (size > 200 && wedges > 360) {
            continue;  // the per-pixel reference would take minutes under the sanitizers
        }
        SCOPED_TRACE(::testing::Message() << wedges << " wedges");
        const std::vector<std::uint8_t> fast = fast_fill(size, channels, wedges);
        const std::vector<std::uint8_t> reference = reference_fill(size, channels, wedges);
        ASSERT_EQ(fast.size(), reference.size());
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Comparing indices before the raw buffers makes a failure name the first wrong
                // pixel and both wedges.
                ASSERT_EQ(wedge_at(fast, size, channels, x, y),
                          wedge_at(reference, size, channels, x, y))
                    << "pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(fast, reference);  // alpha included
    }
}

INSTANTIATE_TEST_SUITE_P(SmallAndOddSizes, FastFillerTest,
                         ::testing::Combine(::testing::Values(4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 31,
                                                              64, 101, 400, 401),
                                            ::testing::Values(3, 4)),
                         [](const auto& info) {
                             return "side_" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == 4 ? "_rgba" : "_rgb");
                         });

// Away from the boundary rays (by more than a hundredth of a pixel), every disc pixel must carry
// the wedge that floating-point trigonometry puts it in: wedge 0 from 6 o'clock, the following
// ones counter-clockwise, each 360 / n degrees wide.
class WedgeOrientationTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WedgeOrientationTest, WedgesRunCounterClockwiseFromSixOClock) {
    const std::size_t n = GetParam();
    const int size = 301;
    const int c = size / 2;
    const std::vector<std::uint8_t> pixels = fast_fill(size, 3, n);
    const double wedge_degrees = 360.0 / static_cast<double>(n);
    int checked = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - c;
            // Rows grow downwards, so the sign is turned to make up positive, as atan2 expects.
            const double up = c - y;
            const double distance = std::hypot(dx, up);
            if (distance == 0.0 || distance > c - 2) {
                continue;
            }
            // Degrees counter-clockwise from 6 o'clock, in [0, 360).
            double from_bottom = std::atan2(up, dx) * 180.0 / std::numbers::pi + 90.0;
            // atan2 plus 90 lies in (-90, 270], so the lower left quarter comes out negative. For
            // dx = -1, up = -1 it is -135 + 90 = -45, which becomes 315.
            if (from_bottom < 0.0) {
                from_bottom += 360.0;
            }
            const double k = std::floor(from_bottom / wedge_degrees);
            const double gap =
                std::min(from_bottom - k * wedge_degrees, (k + 1) * wedge_degrees - from_bottom);
            // The product is the distance in pixels from the nearest boundary ray. A single wedge
            // has no neighbour to be confused with, so nothing is skipped for it.
            if (n > 1 && distance * std::sin(gap * std::numbers::pi / 180.0) < 0.01) {
                continue;
            }
            // The modulo brings k == n, possible through rounding just below 360 degrees, back to
            // wedge 0.
            ASSERT_EQ(wedge_at(pixels, size, 3, x, y), static_cast<int>(k) % static_cast<int>(n))
                << "pixel (" << x << ", " << y << ")";
            ++checked;
        }
    }
    // Guards against a skip condition that drops too much: a disc of radius 148 covers about 68800
    // pixels.
    EXPECT_GT(checked, 50000);
}

INSTANTIATE_TEST_SUITE_P(WedgeCounts, WedgeOrientationTest,
                         ::testing::Values(1u, 2u, 3u, 4u, 7u, 360u),
                         [](const auto& info) { return "wedges_" + std::to_string(info.param); });

// The second component grows upwards, unlike pixel rows: {0, -s} is 6 o'clock and {s, 0} is 3
// o'clock. Exact equality shows that no rounding error remains on the axes.
TEST(WedgeBoundariesTest, AxisRaysAreExact) {
    const std::int64_t s = WEDGE_DIRECTION_SCALE;
    const std::vector<WedgeDirection> bounds = wedge_boundaries(4);
    const std::vector<WedgeDirection> expected = {{0, -s}, {s, 0}, {0, s}, {-s, 0}};
    EXPECT_EQ(bounds, expected);
    const std::vector<WedgeDirection> degrees = wedge_boundaries(360);
    EXPECT_EQ(degrees[0], (WedgeDirection{0, -s}));
    EXPECT_EQ(degrees[90], (WedgeDirection{s, 0}));
    EXPECT_EQ(degrees[180], (WedgeDirection{0, s}));
    EXPECT_EQ(degrees[270], (WedgeDirection{-s, 0}));
}

TEST(FillWedgesTest, RefusesAnEmptyColourList) {
    std::vector<std::uint8_t> pixels(16 * 16 * 3, 0);
    EXPECT_THROW(fill_wedges({pixels.data(), 16, 3}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tondoreel
