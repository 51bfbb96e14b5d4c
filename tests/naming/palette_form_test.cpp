/*
 * Checks the words for a palette's shape and format, the default form, and the output names built
 * from a form. A name is the video's stem, then _palette_ and the profile, then _strip for a strip
 * alone; the format decides the extension. The table of cases checks the bare file name, and the
 * last test checks that the functions returning whole paths carry the same form through.
 */
#include "core/naming/palette_form.h"

#include <gtest/gtest.h>

#include <string>

#include "core/naming/output_name.h"
#include "core/naming/path_bytes.h"

namespace tondoreel {
namespace {

TEST(PaletteFormTest, NamesGoBothWays) {
    for (const PaletteShape shape : {PaletteShape::DISC, PaletteShape::STRIP}) {
        EXPECT_EQ(shape_named(shape_name(shape)), shape);
    }
    for (const PaletteFormat format : {PaletteFormat::PNG, PaletteFormat::SVG}) {
        EXPECT_EQ(format_named(format_name(format)), format);
    }
    // The round trips above would still pass if two words were swapped in both directions, so the
    // words themselves are fixed here.
    EXPECT_EQ(shape_name(PaletteShape::DISC), "disc");
    EXPECT_EQ(shape_name(PaletteShape::STRIP), "strip");
    EXPECT_EQ(format_name(PaletteFormat::SVG), "svg");
    EXPECT_FALSE(shape_named("Strip"));  // the front ends fold the letter case themselves
    EXPECT_FALSE(shape_named("square"));
    EXPECT_FALSE(format_named(""));
    EXPECT_FALSE(format_named("jpeg"));
}

TEST(PaletteFormTest, TheDefaultIsTheDiscInPng) {
    const PaletteForm form;
    EXPECT_EQ(form.shape, PaletteShape::DISC);
    EXPECT_EQ(form.format, PaletteFormat::PNG);
    EXPECT_EQ(form.strip_height, 0);
}

struct FormNameCase {
    const char* video;
    PaletteShape shape;
    PaletteFormat format;
    const char* expected;
};

class FormFileNameTest : public ::testing::TestWithParam<FormNameCase> {};

TEST_P(FormFileNameTest, AStripAndADrawingKeepApartFromTheDisc) {
    const FormNameCase& c = GetParam();
    const PaletteForm form{.shape = c.shape, .format = c.format, .strip_height = 0};
    EXPECT_EQ(output_file_name(path_from_bytes(c.video), ProfileType::VIBRANT, form), c.expected);
}

// The folder is dropped and only the last extension is cut: /v/my.clip.mkv keeps the stem my.clip,
// inner dot included.
INSTANTIATE_TEST_SUITE_P(
    Names, FormFileNameTest,
    ::testing::Values(FormNameCase{"Movie.mp4", PaletteShape::DISC, PaletteFormat::PNG,
                                   "Movie_palette_vibrant.png"},
                      FormNameCase{"Movie.mp4", PaletteShape::STRIP, PaletteFormat::PNG,
                                   "Movie_palette_vibrant_strip.png"},
                      FormNameCase{"Movie.mp4", PaletteShape::DISC, PaletteFormat::SVG,
                                   "Movie_palette_vibrant.svg"},
                      FormNameCase{"Movie.mp4", PaletteShape::STRIP, PaletteFormat::SVG,
                                   "Movie_palette_vibrant_strip.svg"},
                      FormNameCase{"/v/my.clip.mkv", PaletteShape::STRIP, PaletteFormat::PNG,
                                   "my.clip_palette_vibrant_strip.png"},
                      // A video whose own name ends as a strip's still gets the name of a disc.
                      FormNameCase{"a_palette_vibrant_strip.mp4", PaletteShape::DISC,
                                   PaletteFormat::PNG,
                                   "a_palette_vibrant_strip_palette_vibrant.png"}));

TEST(PaletteFormTest, TheFormReachesBothPathsOfAPalette) {
    const PaletteForm strip{.shape = PaletteShape::STRIP, .format = PaletteFormat::SVG};
    // With no output folder given, the palette lands beside its video, here in /v.
    EXPECT_EQ(
        output_path_for("/v/clip.mp4", ProfileType::MODE, std::nullopt, strip).generic_string(),
        "/v/clip_palette_mode_strip.svg");
    // A given folder replaces the video's own: /v is gone from the result.
    EXPECT_EQ(
        output_path_for("/v/clip.mp4", ProfileType::MODE, std::filesystem::path("/out"), strip)
            .generic_string(),
        "/out/clip_palette_mode_strip.svg");
    const auto inside = output_path_inside("/srv/a/clip.mp4", ProfileType::MODE, "out", strip);
    // An empty result must end the test here, since the next line dereferences it.
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->generic_string(), "out/clip_palette_mode_strip.svg");
    // The last component, "..", names no video file, so there is no path to return.
    EXPECT_FALSE(output_path_inside("/srv/a/..", ProfileType::MODE, "out", strip));
}

}  // namespace
}  // namespace tondoreel
