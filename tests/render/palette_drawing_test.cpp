// What a run draws in each form, and how each form reaches the disc: the disc in PNG exactly as
// the renderer paints it, the strip's raster, the SVG text; saved atomically, refused into a
// missing folder, and stopped by a cancel without leaving a file.
#include "core/render/palette_drawing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/png/save_cancelled.h"
#include "png_file.h"
#include "temp_dir.h"

namespace tondoreel {
namespace {

using testing::TempDir;

// Read in binary so that no line ending is translated and the comparison is byte for byte.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A `strip_height` of 0 leaves the height to the drawing code, which takes a quarter of `side`.
PaletteLook look_of(PaletteShape shape, PaletteFormat format, int side, int strip_height = 0,
                    bool transparent = false) {
    return {.form = {.shape = shape, .format = format, .strip_height = strip_height},
            .resolution = side,
            .transparent_bg = transparent};
}

const SvgLabels LABELS{"clip.mp4", "Vibrant"};

TEST(PaletteDrawingTest, EachFormDrawsWhatItNames) {
    const std::vector<RgbColor> colors = testing::wheel_colors(12);

    const DrawnPalette disc =
        draw_palette(colors, look_of(PaletteShape::DISC, PaletteFormat::PNG, 64, 0, true), LABELS);
    // The expected pixels come from calling the renderer directly with the same side and
    // transparency. The transparent background is what brings the fourth channel.
    const PaletteImage painted = PaletteRenderer(64).render(colors, true);
    ASSERT_TRUE(std::holds_alternative<PaletteImage>(disc));
    EXPECT_EQ(std::get<PaletteImage>(disc).channels, 4);
    EXPECT_TRUE(std::get<PaletteImage>(disc).pixels == painted.pixels);

    const DrawnPalette strip =
        draw_palette(colors, look_of(PaletteShape::STRIP, PaletteFormat::PNG, 64), LABELS);
    // The assertion stops the test here on a wrong form; std::get would otherwise throw
    // std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<StripImage>(strip));
    EXPECT_EQ(std::get<StripImage>(strip).width, 64);
    EXPECT_EQ(std::get<StripImage>(strip).height, 16);  // a quarter, unless told
    const DrawnPalette low =
        draw_palette(colors, look_of(PaletteShape::STRIP, PaletteFormat::PNG, 64, 3), LABELS);
    EXPECT_EQ(std::get<StripImage>(low).height, 3);

    // The SVG forms are compared with direct calls of disc_svg and strip_svg, which pins the
    // choice of function and the arguments passed on, among them the explicit strip height of 5.
    const DrawnPalette disc_svg_text =
        draw_palette(colors, look_of(PaletteShape::DISC, PaletteFormat::SVG, 64), LABELS);
    EXPECT_EQ(std::get<std::string>(disc_svg_text), disc_svg(colors, 64, false, LABELS));
    const DrawnPalette strip_svg_text =
        draw_palette(colors, look_of(PaletteShape::STRIP, PaletteFormat::SVG, 64, 5), LABELS);
    EXPECT_EQ(std::get<std::string>(strip_svg_text), strip_svg(colors, 64, 5, LABELS));
}

TEST(PaletteDrawingTest, ADrawingIsSavedAsItsTextReplacingAnEarlierFile) {
    TempDir dir;
    const std::filesystem::path target = dir / "clip_palette_vibrant.svg";
    // An existing file makes the save a replacement. The temporary stream is closed at the end of
    // the statement, so the old content is on disc by then.
    std::ofstream(target) << "earlier";
    const DrawnPalette svg = draw_palette(
        testing::wheel_colors(4), look_of(PaletteShape::DISC, PaletteFormat::SVG, 50), LABELS);
    save_palette(svg, target);
    EXPECT_EQ(file_text(target), std::get<std::string>(svg));
    // A single entry proves that no temporary file stays beside the target.
    EXPECT_EQ(testing::folder_entries(dir.path()),
              std::vector<std::string>{"clip_palette_vibrant.svg"});
}

TEST(PaletteDrawingTest, AStripIsSavedAsAnOpaquePngOfItsSize) {
    TempDir dir;
    const std::filesystem::path target = dir / "strip.png";
    const std::vector<RgbColor> colors = testing::wheel_colors(7);
    const DrawnPalette strip =
        draw_palette(colors, look_of(PaletteShape::STRIP, PaletteFormat::PNG, 70, 9), LABELS);
    save_palette(strip, target);
    const testing::PngFile png = testing::read_png_file(target);
    // Width 70, height 9 and three channels, so the decoded raster should hold 70 * 9 * 3 = 1890
    // bytes.
    testing::expect_palette_layout(png, 70, 9, 3);
    // This form of std::equal takes its length from the decoded pixels, so the drawn strip must
    // hold at least as many.
    EXPECT_TRUE(std::equal(png.pixels.begin(), png.pixels.end(),
                           std::get<StripImage>(strip).pixels.begin()));
}

TEST(PaletteDrawingTest, EveryFormFailsIntoAMissingFolderWithTheSystemMessage) {
    TempDir dir;
    // The parent folder is never created, so the save has nowhere to put its file.
    const std::filesystem::path target = dir / "missing" / "palette";
    for (const PaletteLook& look : {look_of(PaletteShape::DISC, PaletteFormat::SVG, 40),
                                    look_of(PaletteShape::STRIP, PaletteFormat::PNG, 40),
                                    look_of(PaletteShape::STRIP, PaletteFormat::SVG, 40)}) {
        try {
            save_palette(draw_palette(testing::wheel_colors(4), look, LABELS), target);
            // Reached only when nothing was thrown. FAIL records the failure and returns from the
            // test.
            FAIL() << "saving into a missing folder succeeded";
        } catch (const std::system_error& e) {
            // Comparing with std::errc matches the meaning of the code, whichever error category
            // carries it.
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
            const std::string message = e.what();
            EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;
            // The message must name the path the caller asked for, so that a user can recognise
            // it.
            EXPECT_NE(message.find(target.string()), std::string::npos) << message;
        }
    }
    // Neither the missing folder nor a leftover file may appear after the failed saves.
    EXPECT_TRUE(testing::folder_entries(dir.path()).empty());
}

TEST(PaletteDrawingTest, ACancelledDrawingLeavesTheEarlierFileAsItWas) {
    TempDir dir;
    const std::filesystem::path target = dir / "palette.svg";
    std::ofstream(target) << "earlier";
    const DrawnPalette svg = draw_palette(
        testing::wheel_colors(4), look_of(PaletteShape::DISC, PaletteFormat::SVG, 50), LABELS);
    // Cancelled before the file is opened, and after it is written but before it replaces
    // the earlier one.
    for (const int cancel_at : {1, 2}) {
        // The callback captures the counter by reference and answers true only at question
        // `cancel_at`. In the second pass the first question gets false, so the save goes on to
        // the later one.
        int asked = 0;
        EXPECT_THROW(save_palette(svg, target, [&] { return ++asked == cancel_at; }),
                     SaveCancelled);
        // An equal count shows that the save stops at the first true answer and asks no more. Both
        // passes share one folder, so the second also relies on the first having changed nothing.
        EXPECT_EQ(asked, cancel_at);
        EXPECT_EQ(file_text(target), "earlier");
        EXPECT_EQ(testing::folder_entries(dir.path()), std::vector<std::string>{"palette.svg"});
    }
}

}  // namespace
}  // namespace tondoreel
