/*
 * Exercises write_png_in_bands, which cuts an image into bands of rows, compresses them on several
 * threads and joins them into one PNG. Generated images go through the writer into a MemorySink,
 * and the bytes are decoded again and compared with the source pixels. Further tests compare file
 * sizes with the single-thread write_png, stop the writer by cancelling or by a failing sink, and
 * check the band count and the joined Adler-32 by themselves. The stop tests depend on order: the
 * image is freed right after the throw, so the writer must have joined its threads by then.
 */
#include "core/png/png_band_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "core/render/palette_renderer.h"
#include "libpng_writer.h"
#include "png_file.h"
#include "test_video.h"

namespace tondoreel {
namespace {

using testing::read_png_file;
using testing::TempDir;
using testing::wheel_colors;

// Ends the test program if a test body hangs (a lost wake-up, a thread never joined): a bound on
// hangs, not a measurement.
class Watchdog {
public:
    Watchdog()
        : _thread([this] {
              std::unique_lock lock(_mutex);
              // The predicate covers spurious wake-ups and a destructor that ran before this wait
              // began: with _disarmed already set, the wait returns true at once. It returns false
              // only when five minutes pass without that.
              if (!_done.wait_for(lock, std::chrono::minutes(5), [this] { return _disarmed; })) {
                  std::fprintf(stderr, "watchdog: the test hangs\n");
                  // A failed expectation would not help here, because the hung test body never
                  // returns to report it. Aborting ends the whole program, including tests still
                  // to come.
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            // Setting the flag under the mutex closes a gap: otherwise the thread could find it
            // false, miss the notification and only then fall asleep, and the join below would
            // wait out the five minutes.
            const std::lock_guard lock(_mutex);
            _disarmed = true;
        }
        _done.notify_all();
        // The thread uses the members of this object, so it has to end before they are destroyed.
        // Destroying a std::thread that is still joinable would also terminate the program.
        _thread.join();
    }
    // The thread holds the this pointer of the object that started it, so a copy could not take it
    // over.
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex _mutex;
    std::condition_variable _done;
    bool _disarmed = false;
    // Declared last because members are initialised in this order, and the thread uses the three
    // above as soon as it starts.
    std::thread _thread;
};

// Keeps what is written; optionally fails the n-th write with an errno, as a full disc does.
class MemorySink final : public ByteSink {
public:
    // Writes are counted from 1, so the default of 0 matches none and the sink never fails.
    explicit MemorySink(int fail_on_write = 0, int error = ENOSPC)
        : _fail_on_write(fail_on_write), _error(error) {}
    void write(const std::uint8_t* data, std::size_t length) override {
        // With 3, two writes are kept and the third throws before storing anything. A fourth would
        // succeed again, so the sink does not hide a writer that carries on after a failure.
        if (++_writes == _fail_on_write) {
            throw std::system_error(_error, std::generic_category());
        }
        bytes.insert(bytes.end(), data, data + length);
    }
    std::vector<std::uint8_t> bytes;

private:
    int _fail_on_write;
    int _error;
    int _writes = 0;
};

struct TestImage {
    std::vector<std::uint8_t> pixels;
    int width;
    int height;
    int channels;
    // The view points into pixels and owns nothing, so it may be used only while this TestImage
    // lives.
    PngImageView view() const { return {pixels.data(), width, height, channels}; }
};

// The channel count comes from the rendered image, not from the flag, so the view always describes
// the pixels that were really made.
TestImage disc(int size, bool transparent) {
    const PaletteImage img = PaletteRenderer(size).render(wheel_colors(360), transparent);
    return {{img.pixels.begin(), img.pixels.end()}, size, size, img.channels};
}

// Random bytes hardly compress, so the output stays about as long as the pixels. The sink failure
// test relies on this to get enough writes.
TestImage noise(int width, int height, int channels) {
    TestImage img{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * channels),
                  width, height, channels};
    // The seed is fixed and the standard defines the sequence of mt19937, so a failure repeats
    // with the same pixels everywhere.
    std::mt19937 random(777);
    for (std::uint8_t& byte : img.pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    return img;
}

// Stripes that change every few rows and columns: every filter has something to do.
TestImage stripes(int width, int height, int channels) {
    TestImage img{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * channels),
                  width, height, channels};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The cast wraps modulo 256. At x = 12, y = 7, c = 1 the value is 2*31 + 2*17 + 60
                // = 156, while x = 49 in the first row and channel gives 9*31 = 279, stored as 23.
                img.pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>((x / 5) * 31 + (y / 3) * 17 + c * 60);
            }
        }
    }
    return img;
}

// The bytes take a detour through a file because read_png_file takes a path. The name is the same
// on each call, and opening the stream truncates what an earlier call left in that folder.
testing::PngFile decode(const std::vector<std::uint8_t>& bytes, const TempDir& dir) {
    const std::filesystem::path path = dir / "decoded.png";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before it is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return read_png_file(path);
}

void expect_valid_png_of(const std::vector<std::uint8_t>& bytes, const TestImage& img,
                         const TempDir& dir) {
    const testing::PngFile png = decode(bytes, dir);
    testing::expect_palette_layout(png, img.width, img.height, img.channels);
    // Comparing inside EXPECT_TRUE keeps a failure to one short message, where EXPECT_EQ would
    // print elements of both vectors.
    EXPECT_TRUE(png.pixels == img.pixels) << "decoded pixels differ";
}

// Default options carry no filter, and the banded writer refuses those, so tests that do not use
// smallest_for get their options here.
PngOptions with_filter(PngFilter filter, PngStrategy strategy = PngStrategy::DEFAULT) {
    PngOptions options;
    options.filter = filter;
    options.strategy = strategy;
    return options;
}

// --- Valid files of the same pixels, whatever the cut. ---

struct BandCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // A function rather than an image, so the pixels are made when the test runs and not while the
    // table is set up at program start.
    TestImage (*make)();
    PngFilter filter;
    int bands;
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const BandCase& c, std::ostream* out) {
    *out << c.name;
}

class BandedPngTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandedPngTest, IsAValidPngOfTheSamePixels) {
    const Watchdog watchdog;
    const BandCase& c = GetParam();
    const TestImage img = c.make();
    TempDir dir;
    MemorySink sink;
    // The returned count must equal what the sink received, header and trailer included, not just
    // the compressed data.
    const std::size_t written =
        write_png_in_bands(sink, img.view(), with_filter(c.filter), c.bands);
    EXPECT_EQ(written, sink.bytes.size());
    expect_valid_png_of(sink.bytes, img, dir);
}

// 301 rows cannot be halved evenly, nor can the 211 rows of noise_rgb be shared evenly among four
// or five bands, so these cases cover bands of unequal height.
TestImage disc_rgb() {
    return disc(301, false);
}
TestImage disc_rgba() {
    return disc(300, true);
}
TestImage noise_rgb() {
    return noise(97, 211, 3);
}
TestImage stripes_rgba() {
    return stripes(150, 130, 4);
}
// 9000 RGBA pixels make a 36 KB row: wider than deflate's window, so the dictionary of a band
// is the tail of a single row.
TestImage wide_rows() {
    return stripes(9000, 9, 4);
}
TestImage one_row() {
    return stripes(40, 1, 3);
}

// The cuts include the extremes: wide_none_9 has as many bands as rows, and more_bands_than_rows
// asks for four bands of a single row and must still give a valid file. The filters UP, AVERAGE
// and PAETH also read the row above, which for the first row of a later band lies in the band
// before it.
INSTANTIATE_TEST_SUITE_P(
    Cuts, BandedPngTest,
    ::testing::Values(BandCase{"disc_rgb_none_1", disc_rgb, PngFilter::NONE, 1},
                      BandCase{"disc_rgb_none_2", disc_rgb, PngFilter::NONE, 2},
                      BandCase{"disc_rgba_none_3", disc_rgba, PngFilter::NONE, 3},
                      BandCase{"disc_rgba_up_2", disc_rgba, PngFilter::UP, 2},
                      BandCase{"disc_rgba_up_7", disc_rgba, PngFilter::UP, 7},
                      BandCase{"noise_rgb_none_5", noise_rgb, PngFilter::NONE, 5},
                      BandCase{"noise_rgb_paeth_4", noise_rgb, PngFilter::PAETH, 4},
                      BandCase{"stripes_sub_3", stripes_rgba, PngFilter::SUB, 3},
                      BandCase{"stripes_up_4", stripes_rgba, PngFilter::UP, 4},
                      BandCase{"stripes_average_2", stripes_rgba, PngFilter::AVERAGE, 2},
                      BandCase{"stripes_paeth_6", stripes_rgba, PngFilter::PAETH, 6},
                      BandCase{"wide_up_3", wide_rows, PngFilter::UP, 3},
                      BandCase{"wide_none_9", wide_rows, PngFilter::NONE, 9},
                      BandCase{"more_bands_than_rows", one_row, PngFilter::UP, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings lead deflate to different kinds of blocks: level 0 stores the data uncompressed,
// FIXED avoids dynamic Huffman codes, and HUFFMAN_ONLY looks for no matches. The joined stream
// must decode in all 20 combinations.
TEST(BandedPngStrategyTest, EveryStrategyAndLevelDecodes) {
    const Watchdog watchdog;
    TempDir dir;
    const TestImage img = stripes(120, 90, 3);
    for (const PngStrategy strategy :
         {PngStrategy::DEFAULT, PngStrategy::FILTERED, PngStrategy::HUFFMAN_ONLY, PngStrategy::RLE,
          PngStrategy::FIXED}) {
        for (const int level : {0, 1, 6, 9}) {
            PngOptions options = with_filter(PngFilter::UP, strategy);
            options.compression_level = level;
            MemorySink sink;
            write_png_in_bands(sink, img.view(), options, 3);
            // The same helper checks each combination, so without this trace a failure would not
            // tell which one it was.
            SCOPED_TRACE(std::string(to_string(strategy)) + " level " + std::to_string(level));
            expect_valid_png_of(sink.bytes, img, dir);
        }
    }
}

// --- As small as the single-thread writer, and the same file when there is one band. ---

class BandedPngSizeTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(BandedPngSizeTest, PaletteIsAtMostOnePercentLargerThanOnOneThread) {
    const Watchdog watchdog;
    const auto [size, transparent] = GetParam();
    const TestImage img = disc(size, transparent);
    // Both writers get the same options, so a difference in size comes from the cutting and not
    // from other settings.
    const PngOptions options = PngOptions::smallest_for(size, img.channels);
    MemorySink single;
    write_png(single, img.view(), options);
    for (const int bands : {2, 4}) {
        MemorySink banded;
        write_png_in_bands(banded, img.view(), options, bands);
        // For a single-thread file of 1,000,000 bytes, the banded one may take up to 1,010,000.
        EXPECT_LE(static_cast<double>(banded.bytes.size()),
                  1.01 * static_cast<double>(single.bytes.size()))
            << bands << " bands";
        TempDir dir;
        expect_valid_png_of(banded.bytes, img, dir);
    }
}

// Combine crosses both sides with both flags, giving four cases with names such as side_2000_black
// and side_4000_transparent.
INSTANTIATE_TEST_SUITE_P(Palettes, BandedPngSizeTest,
                         ::testing::Combine(::testing::Values(2000, 4000), ::testing::Bool()),
                         [](const auto& info) {
                             return "side_" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_transparent" : "_black");
                         });

// Equal bytes ask for more than equal pixels: the header, the compressed stream and the way it is
// divided into chunks must match as well.
TEST(BandedPngSizeTest, OneBandIsByteForByteLibpngsFile) {
    for (const bool transparent : {false, true}) {
        const TestImage img = disc(700, transparent);
        const PngOptions options = PngOptions::smallest_for(img.width, img.channels);
        MemorySink libpng;
        MemorySink banded;
        write_png(libpng, img.view(), options);
        write_png_in_bands(banded, img.view(), options, 1);
        EXPECT_TRUE(banded.bytes == libpng.bytes) << (transparent ? "RGBA" : "RGB");
    }
}

// --- Cancelling and failing: the threads are joined before the write returns. ---

// The pixels are freed as soon as the write has thrown: a compressing thread still running
// would read freed memory, which the sanitizer build reports.
TEST(BandedPngStopTest, CancelAtEachAskStopsWithNothingRunning) {
    const Watchdog watchdog;
    // Three bands of about 233 rows have four groups of up to 64 rows each, so a full write would
    // ask 1 + 3*4 = 13 times. Ask 1 comes before any rows, and ask 12 still falls before the end.
    for (const int cancel_at : {1, 2, 3, 6, 12}) {
        auto img = std::make_unique<TestImage>(stripes(500, 700, 4));
        MemorySink sink;
        int asked = 0;
        // The callback says yes once only, at exactly cancel_at, so a further ask would raise the
        // counter and fail the check below. The counter is a plain int, which relies on the asks
        // not coming from several threads at once.
        EXPECT_THROW(write_png_in_bands(sink, img->view(), with_filter(PngFilter::UP), 3,
                                        [&] { return ++asked == cancel_at; }),
                     SaveCancelled)
            << "cancel at ask " << cancel_at;
        img.reset();
        EXPECT_EQ(asked, cancel_at);
    }
}

// A callback that always says no sees the full number of asks. A band of 150 rows falls into
// groups of 64, 64 and 22, so a different group size or an added ask can change the total of 7.
TEST(BandedPngStopTest, UncancelledWriteAsksOncePerGroupOfRowsAndOnceBefore) {
    const TestImage img = stripes(50, 300, 3);
    MemorySink sink;
    int asked = 0;
    write_png_in_bands(sink, img.view(), with_filter(PngFilter::UP), 2, [&] {
        ++asked;
        return false;
    });
    // Two bands of 150 rows: three groups of up to 64 rows each.
    EXPECT_EQ(asked, 1 + 3 + 3);
}

TEST(BandedPngStopTest, SinkFailureComesOutWithItsCode) {
    const Watchdog watchdog;
    // The noise image has 480,000 bytes of pixels that barely shrink, so the 20th write is
    // reached. An image that compressed well might finish sooner and land in ADD_FAILURE.
    for (const int failing_write : {1, 3, 8, 20}) {
        auto img = std::make_unique<TestImage>(noise(300, 400, 4));
        MemorySink sink(failing_write, ENOSPC);
        try {
            write_png_in_bands(sink, img->view(), with_filter(PngFilter::NONE), 4);
            ADD_FAILURE() << "write " << failing_write << " failed, yet the PNG was written";
        } catch (const std::system_error& e) {
            // The sink throws ENOSPC in the generic category, which compares equal to this
            // condition. The code survives only if the writer passes the original exception on
            // instead of wrapping it in one of its own.
            EXPECT_EQ(e.code(), std::errc::no_space_on_device) << "write " << failing_write;
        }
        img.reset();
    }
}

// Without a filter libpng would pick one per row (adaptive filtering), which only it does.
TEST(BandedPngStopTest, AbsentFilterIsRefused) {
    const TestImage img = stripes(10, 10, 3);
    MemorySink sink;
    PngOptions absent;
    EXPECT_THROW(write_png_in_bands(sink, img.view(), absent, 2), std::invalid_argument);
    // The refusal comes before the first output, so the caller is not left with the beginning of a
    // file.
    EXPECT_TRUE(sink.bytes.empty());
}

// --- The pieces: band count and the joined checksum. ---

struct BandCountCase {
    int width;
    int height;
    int channels;
    // 0 stands for an unknown number of threads and is expected to give one band, as 1 does.
    unsigned threads;
    int bands;
};

class BandCountTest : public ::testing::TestWithParam<BandCountCase> {};

TEST_P(BandCountTest, FourBandsPerThreadWhereBandsAreLargeEnoughOneOnOneThread) {
    const BandCountCase& c = GetParam();
    // One byte gives a valid pointer for images of up to 256 MB. The count must therefore come
    // from the dimensions alone, as reading pixels would run past the end.
    const std::vector<std::uint8_t> pixels(1);
    EXPECT_EQ(png_band_count({pixels.data(), c.width, c.height, c.channels}, c.threads), c.bands);
}

// The expected counts fit four bands per thread, limited to one band per whole 1,048,576 bytes of
// pixels, and at least one. For 2000x2000 RGB, 8 threads would allow 32, but 12,000,000 /
// 1,048,576 = 11.4 leaves 11. For 16384x300 RGBA the quotient is 18.75, giving 18.
INSTANTIATE_TEST_SUITE_P(Sizes, BandCountTest,
                         ::testing::Values(BandCountCase{8000, 8000, 4, 2, 8},
                                           BandCountCase{8000, 8000, 4, 16, 64},
                                           BandCountCase{2000, 2000, 3, 2, 8},
                                           BandCountCase{2000, 2000, 3, 8, 11},  // 12 MB
                                           BandCountCase{8000, 8000, 4, 0, 1},   // unknown
                                           BandCountCase{8000, 8000, 4, 1, 1},
                                           BandCountCase{300, 300, 4, 2, 1},     // 360 KB
                                           BandCountCase{600, 600, 3, 8, 1},     // 1.08 MB
                                           BandCountCase{1000, 1000, 4, 8, 3},   // 4 MB
                                           BandCountCase{16384, 300, 4, 8, 18},  // 19.7 MB
                                           BandCountCase{16384, 20, 4, 64, 1}),  // 1.3 MB
                         [](const auto& info) {
                             const BandCountCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    (c.channels == 4 ? "_rgba_" : "_rgb_") +
                                    std::to_string(c.threads) + "_threads";
                         });

// The join sees only the two checksums and the length of the second part. 65521 is the modulus of
// Adler-32, so the splits at it, one past it and at twice its value probe the reduction. Splits at
// 0 and at the full size leave one part empty, with the starting checksum 1.
TEST(JoinAdler32Test, EqualsTheChecksumOfTheJoinedData) {
    std::vector<std::uint8_t> data(200000);
    std::mt19937 random(99);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(random());
    }
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{65521},
                                    std::size_t{65522}, std::size_t{131042}, data.size()}) {
        const auto first = static_cast<std::uint32_t>(adler32(1, data.data(), split));
        const auto second = static_cast<std::uint32_t>(
            adler32(1, data.data() + split, static_cast<uInt>(data.size() - split)));
        const auto whole =
            static_cast<std::uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(join_adler32(first, second, data.size() - split), whole) << "split " << split;
    }
}

// No data of this size is needed, since the join works on checksums and a length. Cut to 32 bits,
// the two lengths would become 1 << 30 and 12345 and give other sums. The 16-bit halves of both
// checksums are below 65521, as in a real Adler-32.
TEST(JoinAdler32Test, LengthsBeyondFourGigabytesMatchZlib) {
    // zlib's own combine takes an off_t, 64 bits on this system.
    for (const std::uint64_t length : {std::uint64_t{5} << 30, (std::uint64_t{1} << 33) + 12345}) {
        EXPECT_EQ(join_adler32(0x12345678u, 0x0badf00du, length),
                  adler32_combine(0x12345678u, 0x0badf00du, static_cast<z_off_t>(length)))
            << length;
    }
}

}  // namespace
}  // namespace tondoreel
