// The save seen from outside, through nothing but the standard library and a zlib reader, so
// that it runs on every system the renderer is built for; on Windows it exercises the replace
// over an existing file through Windows' own calls. atomic_file_test.cpp covers the POSIX
// details (links, permission bits, killed processes).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/render/palette_renderer.h"
#include "temp_dir.h"
#include "zlib_png_reader.h"

namespace tondoreel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The casts keep values modulo 256, so the wheel repeats no simple ramp: at i = 37 with shift 0,
// red is 259 and becomes 3. Only red depends on the shift, which makes palettes with shifts 1 and
// 2 differ in every wedge while green and blue stay the same.
std::vector<RgbColor> wheel_colors(int shift) {
    std::vector<RgbColor> colors;
    colors.reserve(360);
    for (int i = 0; i < 360; ++i) {
        colors.push_back({static_cast<std::uint8_t>(i * 7 + shift),
                          static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 13)});
    }
    return colors;
}

PaletteImage palette(int size, bool transparent, int shift = 0) {
    return PaletteRenderer(size).render(wheel_colors(shift), transparent);
}

// Binary mode keeps Windows from translating line ends, so the comparison is byte for byte. A file
// that cannot be opened reads as an empty string, which then fails against the non-empty text the
// tests expect.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The stream is a temporary, closed at the end of the statement, so the file is complete and no
// longer open when the save under test begins.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The order of a directory iteration is unspecified, hence the sort. Subfolders appear by name but
// are not descended into.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The four-iterator form of std::equal also compares the lengths, so too few or too many decoded
// pixels fail here instead of being read past the end.
void expect_file_holds(const fs::path& path, const PaletteImage& img) {
    const testing::DecodedPng png = testing::read_png_with_zlib(path);
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(img.size));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(img.size));
    EXPECT_EQ(png.channels, img.channels);
    EXPECT_TRUE(
        std::equal(png.pixels.begin(), png.pixels.end(), img.pixels.begin(), img.pixels.end()))
        << path << " does not hold the palette just saved";
}

// What is at the palette's path before the save.
enum class Before { NOTHING, OTHER_FILE, EARLIER_PALETTE, EARLIER_LARGER_PALETTE };

struct ReplaceCase {
    const char* name;
    Before before;
    bool transparent;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the struct's bytes.
void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

class AtomicReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(AtomicReplaceTest, FileHoldsTheNewPaletteAndNothingElseIsLeft) {
    const ReplaceCase& c = GetParam();
    TempDir dir;
    const fs::path target = dir / "clip_palette_vibrant.png";
    switch (c.before) {
        case Before::NOTHING:
            break;
        case Before::OTHER_FILE:
            write_text(target, "not a palette");
            break;
        case Before::EARLIER_PALETTE:
            // Shift 99 gives the earlier palette other reds than the new one, which uses shift 0,
            // so the two differ in colour as well as in size.
            PaletteRenderer(64).save(palette(64, false, 99), target);
            break;
        case Before::EARLIER_LARGER_PALETTE:
            // The earlier picture has more pixels (300 x 300 against 96 x 96), which covers a new
            // file taking the place of one with a bigger picture.
            PaletteRenderer(300).save(palette(300, true, 99), target);
            break;
    }

    const PaletteImage img = palette(96, c.transparent);
    PaletteRenderer(96).save(img, target);

    expect_file_holds(target, img);
    // Listing the whole folder catches a leftover temporary file, which reading the target alone
    // would miss.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"clip_palette_vibrant.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AtomicReplaceTest,
    ::testing::Values(ReplaceCase{"new_file", Before::NOTHING, false},
                      ReplaceCase{"over_another_file", Before::OTHER_FILE, false},
                      ReplaceCase{"over_an_earlier_palette", Before::EARLIER_PALETTE, true},
                      ReplaceCase{"over_a_larger_palette", Before::EARLIER_LARGER_PALETTE, false}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

// Both palettes have the same size and channels, so only the pixel comparison can tell whether the
// second save took effect.
TEST(AtomicReplaceTest, SavedTwiceInARowTheSecondPaletteStays) {
    TempDir dir;
    const fs::path target = dir / "p.png";
    PaletteRenderer(80).save(palette(80, false, 1), target);
    const PaletteImage second = palette(80, false, 2);
    PaletteRenderer(80).save(second, target);
    expect_file_holds(target, second);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"p.png"});
}

TEST(AtomicReplaceTest, CancelledSaveLeavesTheEarlierFileAsItWas) {
    TempDir dir;
    const fs::path target = dir / "p.png";
    write_text(target, "the earlier palette");
    // The callback asks for cancellation whenever it is called. The earlier content is plain text,
    // not a PNG, so any byte written to the target would show in the comparison below.
    EXPECT_THROW(PaletteRenderer(400).save(palette(400, true), target, [] { return true; }),
                 SaveCancelled);
    EXPECT_EQ(contents(target), "the earlier palette");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"p.png"});
}

TEST(AtomicReplaceTest, MissingFolderFailsWithTheSystemMessageAndThePath) {
    TempDir dir;
    const fs::path target = dir / "no such folder" / "p.png";
    try {
        PaletteRenderer(32).save(palette(32, false), target, [] { return false; });
        FAIL() << "saving into a missing folder succeeded";
    } catch (const std::system_error& e) {
        // Comparing with std::errc goes through the portable error condition, so the system's own
        // code for a missing path matches on Windows as well as on POSIX.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory) << e.code().message();
        EXPECT_NE(std::string(e.what()).find("no such folder"), std::string::npos) << e.what();
    }
    // The failed save must not have created the missing folder on its way.
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(AtomicReplaceTest, AFolderInTheWayStaysAndTheSaveFails) {
    TempDir dir;
    fs::create_directory(dir / "p.png");
    write_text(dir / "p.png" / "inside.txt", "kept");
    // std::system_error derives from std::runtime_error, so either type satisfies this. The file
    // inside shows that the folder was not emptied or replaced.
    EXPECT_THROW(PaletteRenderer(32).save(palette(32, false), dir / "p.png"), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(dir / "p.png"));
    EXPECT_EQ(contents(dir / "p.png" / "inside.txt"), "kept");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"p.png"});
}

}  // namespace
}  // namespace tondoreel
