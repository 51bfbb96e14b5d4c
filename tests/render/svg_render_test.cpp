// The SVG drawings against the rasters, both rendered: librsvg's rsvg-convert draws each SVG at
// the raster's size, and the inside of every wedge (or band) must be the raster's colour
// exactly, while pixels on a boundary may only blend the wedges that meet there, never the
// background (no seam). xmllint checks that each drawing is well-formed XML.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/render/palette_drawing.h"
#include "png_file.h"
#include "temp_dir.h"

namespace tondoreel {
namespace {

using testing::PngFile;
using testing::read_png_file;
using testing::TempDir;

constexpr double MARGIN = 1.5;  // pixels a smoothed edge may reach into its neighbours

// Colours far from black and from each other in every channel, so that a blend with the
// background, or with a wedge that is not a neighbour, falls outside the neighbours' range.
std::vector<RgbColor> bright_colors(std::size_t n) {
    std::vector<RgbColor> colors;
    for (std::size_t i = 0; i < n; ++i) {
        colors.push_back({static_cast<std::uint8_t>(90 + (i * 37) % 160),
                          static_cast<std::uint8_t>(90 + (i * 71) % 160),
                          static_cast<std::uint8_t>(90 + (i * 113) % 160)});
    }
    return colors;
}

struct Pixel {
    int r, g, b, a;
};

// rsvg-convert writes RGB when nothing is transparent, RGBA otherwise.
Pixel rendered(const PngFile& png, int x, int y) {
    const std::size_t channels = png.color_type == 6 ? 4 : 3;
    const std::uint8_t* p = &png.pixels[(static_cast<std::size_t>(y) * png.width + x) * channels];
    return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
}

Pixel raster(const std::uint8_t* pixels, int width, int channels, int x, int y) {
    const std::uint8_t* p = pixels + (static_cast<std::size_t>(y) * width + x) * channels;
    return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
}

bool same(Pixel a, Pixel b) {
    if (a.a == 0 && b.a == 0) {
        return true;  // fully transparent: the colour does not show
    }
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Whether `p` lies within the channel ranges of `colors`, give or take one for rounding, and is
// opaque but for the rounding of 8-bit compositing over a transparent background.
bool blends_only(Pixel p, const std::vector<RgbColor>& colors) {
    if (p.a < 254) {
        return false;
    }
    const auto within = [&](int value, auto channel) {
        int low = 255;
        int high = 0;
        for (const RgbColor& c : colors) {
            low = std::min(low, static_cast<int>(channel(c)));
            high = std::max(high, static_cast<int>(channel(c)));
        }
        return value >= low - 1 && value <= high + 1;
    };
    return within(p.r, [](RgbColor c) { return c.r; }) &&
           within(p.g, [](RgbColor c) { return c.g; }) &&
           within(p.b, [](RgbColor c) { return c.b; });
}

class SvgRenderTest : public ::testing::Test {
protected:
    // Writes the drawing, checks it with xmllint and renders it with rsvg-convert.
    PngFile render(const std::string& svg, int width, int height) {
        const std::filesystem::path source = _temp / "palette.svg";
        const std::filesystem::path drawn = _temp / "drawn.png";
        std::ofstream(source, std::ios::binary) << svg;
        const std::string lint = std::string(XMLLINT) + " --noout '" + source.string() + "'";
        EXPECT_EQ(std::system(lint.c_str()), 0) << "not well-formed";
        const std::string convert = std::string(RSVG_CONVERT) + " -w " + std::to_string(width) +
                                    " -h " + std::to_string(height) + " -o '" + drawn.string() +
                                    "' '" + source.string() + "'";
        EXPECT_EQ(std::system(convert.c_str()), 0) << convert;
        PngFile png = read_png_file(drawn);
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(height));
        EXPECT_TRUE(png.color_type == 2 || png.color_type == 6) << png.color_type;
        return png;
    }

    // Compares a disc's drawing with its raster; `compared` counts the pixels of each wedge
    // that were compared exactly.
    void compare_disc(const std::vector<RgbColor>& colors, int side, bool transparent,
                      std::vector<int>& compared) {
        const PaletteLook look{.form = {}, .resolution = side, .transparent_bg = transparent};
        const auto image = std::get<PaletteImage>(draw_palette(colors, look, {}));
        const std::string svg = disc_svg(colors, side, transparent, {"clip.mp4", "Vibrant"});
        const PngFile png = render(svg, side, side);
        const int channels = transparent ? 4 : 3;
        const int c = side / 2;
        const double radius = (c - 2) + 0.5;
        const std::size_t n = colors.size();
        const double angle = 2 * std::numbers::pi / static_cast<double>(n);
        compared.assign(n, 0);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const Pixel seen = rendered(png, x, y);
                const Pixel want = raster(image.pixels.data(), side, channels, x, y);
                // In mathematical orientation, from the centre pixel's centre.
                const double px = x - c;
                const double py = c - y;
                const double distance = std::hypot(px, py);
                if (std::abs(distance - radius) <= MARGIN) {
                    continue;  // the rim, smoothed by the drawing and hard in the raster
                }
                if (distance > radius) {
                    ASSERT_TRUE(same(seen, want)) << "background at " << x << ", " << y;
                    continue;
                }
                if (distance < 3) {
                    continue;  // every wedge meets here
                }
                // Where the pixel lies in the turn from 6 o'clock, counter-clockwise.
                double turn = std::atan2(py, px) + std::numbers::pi / 2;
                if (turn < 0) {
                    turn += 2 * std::numbers::pi;
                }
                const double position = turn / angle;
                const auto wedge = static_cast<std::size_t>(position) % n;
                const double from_start = (position - std::floor(position)) * angle;
                const double to_boundary = std::min(from_start, angle - from_start);
                if (n == 1 ||
                    distance * std::sin(std::min(to_boundary, std::numbers::pi / 2)) > MARGIN) {
                    ASSERT_TRUE(same(seen, want)) << "wedge " << wedge << " at " << x << ", " << y;
                    ++compared[wedge];
                    continue;
                }
                // On a boundary: only the two wedges that meet there, wherever the earlier
                // one's reach under the later (half a wedge, at most 45 degrees) covers the
                // whole pixel.
                const double reach = std::min(angle / 2, std::numbers::pi / 4);
                if (distance * std::sin(reach) >= MARGIN + std::sqrt(0.5)) {
                    const std::size_t other =
                        from_start < angle / 2 ? (wedge + n - 1) % n : (wedge + 1) % n;
                    ASSERT_TRUE(blends_only(seen, {colors[wedge], colors[other]}))
                        << "seam between wedges " << wedge << " and " << other << " at " << x
                        << ", " << y << ": " << seen.r << " " << seen.g << " " << seen.b << " "
                        << seen.a << " between " << colors[wedge] << " and " << colors[other];
                }
            }
        }
    }

private:
    TempDir _temp;
};

struct DiscCase {
    std::size_t wedges;
    int side;
    bool transparent;
};

class SvgDiscRenderTest : public SvgRenderTest, public ::testing::WithParamInterface<DiscCase> {};

TEST_P(SvgDiscRenderTest, EveryWedgeInsideIsTheRastersColourAndNoSeamShows) {
    const DiscCase& c = GetParam();
    std::vector<int> compared;
    compare_disc(bright_colors(c.wedges), c.side, c.transparent, compared);
    ASSERT_FALSE(HasFatalFailure());
    for (std::size_t i = 0; i < compared.size(); ++i) {
        EXPECT_GT(compared[i], 0) << "wedge " << i << " was never compared";
    }
}

INSTANTIATE_TEST_SUITE_P(Discs, SvgDiscRenderTest,
                         ::testing::Values(DiscCase{1, 101, false}, DiscCase{2, 100, true},
                                           DiscCase{4, 120, false}, DiscCase{7, 301, true},
                                           DiscCase{360, 1000, false}, DiscCase{360, 1001, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.wedges) + "_wedges_" +
                                    std::to_string(info.param.side) +
                                    (info.param.transparent ? "_transparent" : "_black");
                         });

struct StripCase {
    std::size_t wedges;
    int width;
    int height;
};

class SvgStripRenderTest : public SvgRenderTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(SvgStripRenderTest, EveryBandInsideIsTheRastersColourAndNoSeamShows) {
    const StripCase& c = GetParam();
    const std::vector<RgbColor> colors = bright_colors(c.wedges);
    const PaletteLook look{.form = {.shape = PaletteShape::STRIP,
                                    .format = PaletteFormat::PNG,
                                    .strip_height = c.height},
                           .resolution = c.width,
                           .transparent_bg = false};
    const auto image = std::get<StripImage>(draw_palette(colors, look, {}));
    const PngFile png =
        render(strip_svg(colors, c.width, c.height, {"v", "Mode"}), c.width, c.height);
    const double band = static_cast<double>(c.width) / static_cast<double>(c.wedges);
    std::vector<int> compared(c.wedges, 0);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const Pixel seen = rendered(png, x, y);
            const double centre = x + 0.5;
            const auto wedge = std::min(static_cast<std::size_t>(centre / band), c.wedges - 1);
            const double from_start = centre - static_cast<double>(wedge) * band;
            if (std::min(from_start, band - from_start) > 1.0) {
                ASSERT_TRUE(same(seen, raster(image.pixels.data(), c.width, 3, x, y)))
                    << "band " << wedge << " at " << x << ", " << y;
                ++compared[wedge];
                continue;
            }
            const std::size_t other = from_start < band / 2 ? std::max<std::size_t>(wedge, 1) - 1
                                                            : std::min(wedge + 1, c.wedges - 1);
            ASSERT_TRUE(blends_only(seen, {colors[wedge], colors[other]}))
                << "seam between bands " << wedge << " and " << other << " at " << x;
        }
    }
    for (std::size_t i = 0; i < compared.size(); ++i) {
        EXPECT_GT(compared[i], 0) << "band " << i << " was never compared";
    }
}

INSTANTIATE_TEST_SUITE_P(Strips, SvgStripRenderTest,
                         ::testing::Values(StripCase{1, 50, 10}, StripCase{7, 301, 20},
                                           StripCase{360, 2000, 30}),
                         [](const auto& info) {
                             return std::to_string(info.param.wedges) + "_wedges_" +
                                    std::to_string(info.param.width);
                         });

TEST_F(SvgRenderTest, AHostileNameLeavesTheDrawingWellFormed) {
    const std::vector<RgbColor> colors = bright_colors(4);
    const std::string name = std::string("</title><svg onload='x'>&amp;\x01\xFF\xC3(\"]]>", 33);
    const PngFile png = render(disc_svg(colors, 64, false, {name, "Mode<"}), 64, 64);
    ASSERT_EQ(png.width, 64u);
    // Drawn: its centre has the colour of the wedges that meet there, not the black around.
    const Pixel centre = rendered(png, 40, 40);
    EXPECT_GT(centre.r + centre.g + centre.b, 200);
}

}  // namespace
}  // namespace tondoreel
