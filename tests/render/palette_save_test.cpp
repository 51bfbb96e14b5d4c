/*
 * Writes images to disk as PNG, decodes them again and compares the pixels. The first tests go
 * through PaletteRenderer::save: a good save leaves one complete file in the folder, and a failed
 * one leaves the earlier palette and the folder listing as they were. The later ones call
 * write_png on a descriptor the test opens and closes itself, to try libpng's settings and very
 * wide rows. Each test works in a TempDir of its own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "core/render/palette_renderer.h"
#include "libpng_writer.h"
#include "png_file.h"
#include "test_video.h"

namespace tondoreel {
namespace {

using testing::folder_entries;
using testing::read_bytes;
using testing::read_png_file;
using testing::TempDir;
using testing::wheel_colors;

// Random bytes: they do not compress, so the file is as large as the raster.
PaletteImage noise_image(int size, int channels) {
    PaletteImage img{size, channels, {}};
    img.pixels.resize(static_cast<std::size_t>(size) * size * channels);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (std::uint8_t& byte : img.pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    return img;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    // The unnamed stream is closed at the end of the statement, so the text is in the file when
    // the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

void expect_decodes_to(const std::filesystem::path& path, const PaletteImage& img) {
    const testing::PngFile png = read_png_file(path);
    testing::expect_palette_layout(png, img.size, img.size, img.channels);
    // With both ends given, std::equal also fails on a different length, and it can compare the
    // two buffers whatever their container types are.
    EXPECT_TRUE(
        std::equal(png.pixels.begin(), png.pixels.end(), img.pixels.begin(), img.pixels.end()))
        << "decoded pixels differ from the raster";
}

struct RoundTrip {
    int resolution;
    std::size_t wedges;
    bool transparent;
};

class SavedPaletteTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SavedPaletteTest, DecodesToExactlyTheRasterWithOnlyCriticalChunks) {
    const auto [resolution, wedges, transparent] = GetParam();
    TempDir dir;
    const PaletteRenderer renderer(resolution);
    const PaletteImage img = renderer.render(wheel_colors(wedges), transparent);
    renderer.save(img, dir / "palette.png");
    expect_decodes_to(dir / "palette.png", img);
    // A temporary file left behind by save() would show up in this listing.
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"palette.png"});
}

// Side 6 is the smallest here: its centre is 3 and the radius of the disc 1.
INSTANTIATE_TEST_SUITE_P(Palettes, SavedPaletteTest,
                         ::testing::Values(RoundTrip{101, 360, false}, RoundTrip{101, 360, true},
                                           RoundTrip{600, 7, false}, RoundTrip{600, 360, true},
                                           RoundTrip{2001, 360, true}, RoundTrip{6, 1, false}),
                         [](const auto& info) {
                             return "side_" + std::to_string(info.param.resolution) + "_wedges_" +
                                    std::to_string(info.param.wedges) +
                                    (info.param.transparent ? "_transparent" : "_black");
                         });

TEST(PaletteSaveTest, TransparentFileHasClearCornersAndOpaqueWedges) {
    TempDir dir;
    const PaletteRenderer renderer(64);
    renderer.save(renderer.render(wheel_colors(360), true), dir / "clear.png");
    const testing::PngFile png = read_png_file(dir / "clear.png");
    // Has to stop the test on a mismatch, because alpha() below indexes without a check.
    ASSERT_EQ(png.pixels.size(), 64u * 64u * 4u);
    auto alpha = [&](int x, int y) { return png.pixels[(y * 64u + x) * 4u + 3u]; };
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) {
        EXPECT_EQ(alpha(x, y), 0) << x << ", " << y;
    }
    // The centre is 32 and the radius 30, so the disc covers 2 to 62 on the axes and these points
    // lie inside it.
    for (const auto& [x, y] : {std::pair{32, 32}, {32, 3}, {3, 32}, {60, 32}, {32, 60}}) {
        EXPECT_EQ(alpha(x, y), 255) << x << ", " << y;
    }
}

TEST(PaletteSaveTest, IncompressibleImageRoundTrips) {
    TempDir dir;
    for (const int channels : {3, 4}) {
        const PaletteImage img = noise_image(300, channels);
        PaletteRenderer(300).save(img, dir / "noise.png");
        expect_decodes_to(dir / "noise.png", img);
    }
}

TEST(PaletteSaveTest, ReplacesAnExistingFile) {
    TempDir dir;
    // Far longer than the new raster of 64 * 64 * 3 = 12288 bytes, so old contents that were not
    // dropped would trail behind the new ones.
    write_text(dir / "palette.png", std::string(100000, 'x'));
    const PaletteRenderer renderer(64);
    const PaletteImage img = renderer.render(wheel_colors(360));
    renderer.save(img, dir / "palette.png");
    expect_decodes_to(dir / "palette.png", img);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"palette.png"});
}

TEST(PaletteSaveTest, RelativePathWithoutFolderWritesIntoTheWorkingFolder) {
    TempDir dir;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const PaletteRenderer renderer(32);
    const PaletteImage img = renderer.render(wheel_colors(4));
    // "here.png" has an empty parent path, which save() must take as the working folder.
    renderer.save(img, "here.png");
    // The working folder belongs to the whole process, so it is set back before the checks and the
    // next test.
    std::filesystem::current_path(previous);
    expect_decodes_to(dir / "here.png", img);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"here.png"});
}

TEST(PaletteSaveTest, MissingFolderFailsWithTheSystemMessageAndCreatesNothing) {
    TempDir dir;
    const std::filesystem::path target = dir / "missing" / "palette.png";
    const PaletteRenderer renderer(32);
    try {
        renderer.save(renderer.render(wheel_colors(4)), target);
        FAIL() << "saving into a missing folder succeeded";
    } catch (const std::system_error& e) {
        // Comparing with std::errc works for codes of the system and the generic category alike.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        const std::string message = e.what();
        EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;
        // The message has to name the path the caller asked for.
        EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    }
    EXPECT_TRUE(folder_entries(dir.path()).empty());
}

// Failures after the temporary file was created: each leaves the earlier palette as it was and
// no temporary file behind.
class FailedSaveTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each starts in a fresh folder with just the
    // earlier palette in it.
    void SetUp() override {
        write_text(_dir / "palette.png", EARLIER);
        _entries_before = folder_entries(_dir.path());
    }

    void expect_untouched() const {
        const std::vector<std::uint8_t> bytes = read_bytes(_dir / "palette.png");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), EARLIER);
        EXPECT_EQ(folder_entries(_dir.path()), _entries_before);
    }

    static constexpr const char* EARLIER = "the earlier palette";
    TempDir _dir;
    std::vector<std::string> _entries_before;
};

TEST_F(FailedSaveTest, TargetThatIsAFolderFailsWithTheSystemMessage) {
    std::filesystem::create_directory(_dir / "taken.png");
    // If save() cleared the folder to make room, this file would be lost; the last check of the
    // test looks for it.
    write_text(_dir / "taken.png" / "inside", "x");
    // Taken again because the listing from SetUp does not know taken.png yet.
    _entries_before = folder_entries(_dir.path());
    const PaletteRenderer renderer(32);
    try {
        renderer.save(renderer.render(wheel_colors(4)), _dir / "taken.png");
        FAIL() << "saving over a folder succeeded";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find((_dir / "taken.png").string()), std::string::npos);
    }
    expect_untouched();
    EXPECT_EQ(folder_entries(_dir / "taken.png"), std::vector<std::string>{"inside"});
}

TEST_F(FailedSaveTest, WriteErrorMidwayReportsTheSystemMessage) {
    // The file-size limit makes the system refuse the write partway through the file.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Just the soft limit goes down, so it can be raised again without privileges. The noise
    // raster holds 400 * 400 * 4 = 640000 bytes and does not compress, so the file meets the limit
    // on the way.
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays empty when nothing is thrown, and then the searches below fail.
    std::string message;
    try {
        PaletteRenderer(400).save(noise_image(400, 4), _dir / "palette.png");
    } catch (const std::system_error& e) {
        message = e.what();
        EXPECT_EQ(e.code(), std::errc::file_too_large);
    }
    // Limit and handler hold for the whole process, so both are put back before the checks; test
    // reports and later tests would be cut off too.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_handler);
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_NE(message.find((_dir / "palette.png").string()), std::string::npos) << message;
    expect_untouched();
}

TEST_F(FailedSaveTest, CancelMidwayStopsTheSave) {
    int asked = 0;
    const PaletteRenderer renderer(1000);
    const PaletteImage img = renderer.render(wheel_colors(360), true);
    // The third question is answered with true, and a count that stays at 3 shows that save() does
    // not ask again after it. The raster of 4,000,000 bytes gives it enough rows to ask that
    // often.
    EXPECT_THROW(renderer.save(img, _dir / "palette.png", [&] { return ++asked == 3; }),
                 SaveCancelled);
    EXPECT_EQ(asked, 3);
    expect_untouched();
}

TEST_F(FailedSaveTest, ImageThatIsNotAPaletteIsRefused) {
    // Claims 10 * 10 * 3 = 300 bytes but holds 10, so an encoder that relied on the size would
    // read past the end.
    PaletteImage broken{10, 3, RasterBytes(10)};
    EXPECT_THROW(PaletteRenderer(10).save(broken, _dir / "palette.png"), std::invalid_argument);
    expect_untouched();
}

// Every encoder setting the benchmark compares must give a valid file of the same pixels,
// including rows wider than deflate's window.
// The row filtering libpng is told: no filter (its own default), one of the five for every row,
// or adaptive filtering by name.
struct LibpngFilter {
    std::optional<PngFilter> filter;
    bool adaptive = false;
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// LibpngFilter; without it a failing case would be shown as raw bytes. The adaptive flag is asked
// first, as the filter is then not used.
void PrintTo(const LibpngFilter& f, std::ostream* out) {
    *out << (f.adaptive ? "adaptive" : f.filter ? to_string(*f.filter) : "libpng's default");
}

class PngOptionsTest : public ::testing::TestWithParam<std::tuple<LibpngFilter, PngStrategy>> {};

TEST_P(PngOptionsTest, EncodesTheSamePixels) {
    const auto [filter, strategy] = GetParam();
    TempDir dir;
    const PaletteImage disc = PaletteRenderer(120).render(wheel_colors(360), true);
    // The disc compresses well and the noise does not, and they differ in channels too. Both go to
    // the same path in turn.
    for (const PaletteImage& img : {disc, noise_image(50, 3)}) {
        LibpngOptions options;
        options.filter = filter.filter;
        options.adaptive_filter = filter.adaptive;
        options.strategy = strategy;
        const std::filesystem::path path = dir / "options.png";
        { std::ofstream touch(path); }
        // Without O_CREAT the file must exist already, which the stream above sees to.
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        // The view points into img.pixels, so the image has to outlive the call.
        const std::size_t written =
            write_png(fd, {img.pixels.data(), img.size, img.size, img.channels}, options);
        ::close(fd);
        EXPECT_EQ(written, std::filesystem::file_size(path));
        expect_decodes_to(path, img);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PngOptionsTest,
    ::testing::Combine(::testing::Values(LibpngFilter{}, LibpngFilter{PngFilter::NONE},
                                         LibpngFilter{PngFilter::SUB}, LibpngFilter{PngFilter::UP},
                                         LibpngFilter{PngFilter::AVERAGE},
                                         LibpngFilter{PngFilter::PAETH},
                                         LibpngFilter{std::nullopt, true}),
                       ::testing::Values(PngStrategy::DEFAULT, PngStrategy::FILTERED,
                                         PngStrategy::RLE, PngStrategy::HUFFMAN_ONLY,
                                         PngStrategy::FIXED)),
    [](const auto& info) {
        const std::optional<PngFilter> filter = std::get<0>(info.param);
        return "filter_" + std::string(filter ? to_string(*filter) : "unset") + "_strategy_" +
               std::string(to_string(std::get<1>(info.param)));
    });

TEST(PngWriterTest, RowsWiderThanTheDeflateWindowRoundTrip) {
    TempDir dir;
    // 9000 RGBA pixels make a 36 KB row: the row above is out of deflate's reach.
    const int width = 9000;
    const int height = 5;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        // The value steps by 37 every 4000 bytes and wraps at 256. Row 1 starts at byte 36000,
        // which is step 9: 333 - 256 = 77, while row 0 starts at 0. The five rows all start
        // differently, so rows mixed up with each other would show.
        pixels[k] = static_cast<std::uint8_t>((k / 4000) * 37 + (k % 4 == 3 ? 200 : 0));
    }
    const PngOptions options = PngOptions::smallest_for(width, 4);
    // The window is 32768 bytes and a row 36000, so deflate cannot point back to the same column
    // one row up; a row filter can still make use of it.
    EXPECT_NE(options.filter, PngFilter::NONE);
    const std::filesystem::path path = dir / "wide.png";
    // O_EXCL makes the open fail if the file is already there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    // The options become LibpngOptions through its converting constructor, which leaves
    // adaptive_filter false, so the chosen filter is the one used.
    write_png(fd, {pixels.data(), width, height, 4}, options);
    ::close(fd);
    const testing::PngFile png = read_png_file(path);
    EXPECT_EQ(png.width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(png.height, static_cast<std::uint32_t>(height));
    EXPECT_TRUE(png.pixels == pixels);
}

}  // namespace
}  // namespace tondoreel
