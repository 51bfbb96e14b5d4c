/*
 * Checks the SVG writers by searching their text, without parsing or drawing it. The escaping done
 * by xml_text is tested first on its own, then through the title and description of a disc. The
 * disc and strip tests compare exact attribute strings, so a change in number format, attribute
 * order or spacing fails them even when the picture stays the same.
 */
#include "core/render/svg_palette.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tondoreel {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches would count too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Gives the text between the first `open` and the next `close`. Without `open` the result is
// empty; without `close` the length is far too large and substr cuts it to the rest of the text.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const std::size_t start = text.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

// The last colour becomes 0aabff, which covers both a leading zero and the lower-case letters.
const std::vector<RgbColor> FOUR = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {10, 171, 255}};

// `bytes` is a std::string so that it can hold a zero byte. `name` becomes part of the test's
// name, so it keeps to letters, digits and underscores.
struct TextCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

class XmlTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlTextTest, GivesWellFormedCharacterData) {
    EXPECT_EQ(xml_text(GetParam().bytes), GetParam().expected);
}

const std::string FFFD = "\xEF\xBF\xBD";

// Malformed UTF-8 gives one U+FFFD for each bad byte: the overlong C0 AF gives two. A well-formed
// character that is not allowed gives one in all: the two bytes C2 9B become a single U+FFFD.
// Explicit lengths keep the zero byte and count the ten bytes of the controls case. Some literals
// are split before "b" because a hexadecimal escape would otherwise take that letter as another
// digit.
INSTANTIATE_TEST_SUITE_P(
    Names, XmlTextTest,
    ::testing::Values(
        TextCase{"plain", "Movie.mp4", "Movie.mp4"},
        TextCase{"markup", "a<b>&\"c'.mp4", "a&lt;b&gt;&amp;&quot;c&apos;.mp4"},
        TextCase{"a_closing_tag", "</title><script>.mp4", "&lt;/title&gt;&lt;script&gt;.mp4"},
        TextCase{"utf8_kept", "Caf\xC3\xA9 \xE6\x98\xA0\xE7\x94\xBB \xF0\x9F\x8E\xAC.mkv",
                 "Caf\xC3\xA9 \xE6\x98\xA0\xE7\x94\xBB \xF0\x9F\x8E\xAC.mkv"},
        TextCase{"controls", std::string("a\nb\tc\x1b[2J\x7f", 10),
                 "a" + FFFD + "b" + FFFD + "c" + FFFD + "[2J" + FFFD},
        TextCase{"nul", std::string("a\0b", 3), "a" + FFFD + "b"},
        TextCase{"c1_control",
                 "a\xC2\x9B"
                 "b",
                 "a" + FFFD + "b"},
        TextCase{"bytes_not_utf8",
                 "a\xFF\xFE"
                 "b",
                 "a" + FFFD + FFFD + "b"},
        TextCase{"cut_short", "a\xE6\x98", "a" + FFFD + FFFD},
        TextCase{"overlong", "\xC0\xAF", FFFD + FFFD},
        TextCase{"surrogate", "\xED\xA0\x80", FFFD + FFFD + FFFD},
        TextCase{"past_unicode", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
        TextCase{"noncharacter", "\xEF\xBF\xBF", FFFD}, TextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiscSvgTest, OnePathPerWedgeOnABlackSquareWithItsTitleAndDescription) {
    const std::string svg = disc_svg(FOUR, 100, false, {"clip.mp4", "Vibrant"});
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("width=\"100\" height=\"100\" viewBox=\"0 0 100 100\""), std::string::npos);
    EXPECT_EQ(between(svg, "<title>", "</title>"), "clip.mp4: Vibrant palette");
    const std::string desc = between(svg, "<desc>", "</desc>");
    EXPECT_NE(desc.find("clip.mp4"), std::string::npos) << desc;
    EXPECT_NE(desc.find("4 wedges"), std::string::npos) << desc;
    EXPECT_NE(desc.find("profile Vibrant"), std::string::npos) << desc;
    EXPECT_NE(desc.find("6 o'clock"), std::string::npos) << desc;
    EXPECT_NE(svg.find("<rect width=\"100\" height=\"100\" fill=\"#000000\"/>"), std::string::npos);
    EXPECT_EQ(count_of(svg, "<path "), 4u);
    // In list order, each in its own colour, lower-case hexadecimal.
    const std::size_t first = svg.find("fill=\"#c80000\"");
    const std::size_t second = svg.find("fill=\"#00c800\"");
    const std::size_t third = svg.find("fill=\"#0000c8\"");
    const std::size_t fourth = svg.find("fill=\"#0aabff\"");
    // A missing colour gives npos, the largest value, so the chain fails for any of the first
    // three. The fourth would pass unnoticed as npos, hence its own check.
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
    EXPECT_NE(fourth, std::string::npos);
    // The closing tag and its newline are 7 characters, so nothing may follow them.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(DiscSvgTest, WedgesStartAtTheCentreOfTheRastersCentrePixel) {
    // Resolution 100: centre pixel 50, radius 48; in user units its centre is at 50.5 and the
    // rim, the outer edge of the rim's pixels, at 48.5.
    const std::string svg = disc_svg(FOUR, 100, false, {"v", "Mode"});
    // All four paths must start from the same centre and use the same rim radius.
    EXPECT_EQ(count_of(svg, "d=\"M50.5,50.5L"), 4u);
    EXPECT_EQ(count_of(svg, "A48.5,48.5 0 "), 4u);
    // Wedge 1 starts at 3 o'clock, the rim's rightmost point (50.5 + 48.5, 50.5), and runs a
    // quarter turn and half a wedge counter-clockwise: a small arc, SVG's negative sweep.
    EXPECT_NE(svg.find("L99,50.5A48.5,48.5 0 0 0 "), std::string::npos) << svg;
}

TEST(DiscSvgTest, ATransparentDiscHasNoBackgroundAndOneColourIsACircle) {
    // An arc that ends where it starts draws nothing in SVG, so a full turn needs a circle. For
    // side 51 the centre pixel is 25 and the radius 23; half a pixel more gives 25.5 and 23.5.
    const std::string svg = disc_svg(std::vector<RgbColor>{{1, 2, 3}}, 51, true, {"v", "Median"});
    EXPECT_EQ(svg.find("<rect"), std::string::npos);
    EXPECT_EQ(svg.find("<path"), std::string::npos);
    EXPECT_NE(svg.find("<circle cx=\"25.5\" cy=\"25.5\" r=\"23.5\" fill=\"#010203\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(between(svg, "<desc>", "</desc>").find("1 wedge,"), std::string::npos);
}

TEST(DiscSvgTest, AHostileNameIsEscapedInTitleAndDescription) {
    const std::string svg = disc_svg(FOUR, 64, false, {"</title><x a='1'>&\xFF.mp4", "Mode"});
    // `between` stops at the first closing tag, so an unescaped one in the name would cut this
    // text short. The byte FF is not UTF-8 and comes out as U+FFFD.
    EXPECT_EQ(between(svg, "<title>", "</title>"),
              "&lt;/title&gt;&lt;x a=&apos;1&apos;&gt;&amp;\xEF\xBF\xBD.mp4: Mode palette");
    EXPECT_EQ(count_of(svg, "<title>"), 1u);
    EXPECT_EQ(svg.find("<x "), std::string::npos);
}

TEST(StripSvgTest, OneBandPerWedgeEachReachingUnderTheNext) {
    const std::string svg = strip_svg(FOUR, 100, 25, {"clip.mp4", "Average"});
    EXPECT_NE(svg.find("width=\"100\" height=\"25\" viewBox=\"0 0 100 25\""), std::string::npos);
    EXPECT_EQ(svg.find("fill=\"#000000\""), std::string::npos);  // no background
    EXPECT_EQ(count_of(svg, "<rect "), 4u);
    // Each band is 100 / 4 = 25 wide but drawn 50 wide. The next one is painted over the surplus,
    // so no background can show through at the joint.
    EXPECT_NE(svg.find("<rect x=\"0\" width=\"50\" height=\"25\" fill=\"#c80000\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"25\" width=\"50\" height=\"25\" fill=\"#00c800\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"50\" width=\"50\" height=\"25\" fill=\"#0000c8\"/>"),
              std::string::npos);
    // The last band ends at the right edge.
    EXPECT_NE(svg.find("<rect x=\"75\" width=\"25\" height=\"25\" fill=\"#0aabff\"/>"),
              std::string::npos);
    EXPECT_NE(between(svg, "<desc>", "</desc>").find("left"), std::string::npos);
}

TEST(SvgPaletteTest, RefusesWhatItCannotDraw) {
    // The labels are left empty here, so what is refused is the empty colour list or the zero
    // size.
    EXPECT_THROW(disc_svg({}, 100, false, {}), std::invalid_argument);
    EXPECT_THROW(strip_svg({}, 100, 10, {}), std::invalid_argument);
    EXPECT_THROW(strip_svg(FOUR, 100, 0, {}), std::invalid_argument);
    EXPECT_THROW(disc_svg(FOUR, 0, false, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tondoreel
