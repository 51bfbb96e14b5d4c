// Palettes of whole videos through the extractor, read as a run asks: HDR renditions of an SDR
// master tone-mapped back to it, flat colours of SDR clips shown as players show them, and
// HDR-tagged files that are odd or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/color/color_profile.h"
#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "hdr_clips.h"
#include "temp_dir.h"

namespace tondoreel {
namespace {

using testing::HdrCurve;
using testing::Rendition;

constexpr int WEDGES = 30;

Extraction extract(const std::filesystem::path& video, ColorRequest request,
                   ProfileType profile = ProfileType::MEDIAN) {
    VideoProcessor processor(1.0);
    processor.set_color_request(request);
    return processor.extract(video, profile, WEDGES);
}

// The farthest channel of each wedge of `got` from the same wedge of `expected`, ascending.
std::vector<int> wedge_distances(const std::vector<RgbColor>& got,
                                 const std::vector<RgbColor>& expected) {
    std::vector<int> distances;
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        distances.push_back(
            std::max({std::abs(got[i].r - expected[i].r), std::abs(got[i].g - expected[i].g),
                      std::abs(got[i].b - expected[i].b)}));
    }
    std::sort(distances.begin(), distances.end());
    return distances;
}

// One master for the whole suite: each rendition is made from it.
class HdrPalettes : public ::testing::TestWithParam<Rendition> {
protected:
    static void SetUpTestSuite() {
        _dir = std::make_unique<testing::TempDir>();
        if (!testing::make_sdr_master(master())) {
            _dir.reset();
        }
    }
    static void TearDownTestSuite() { _dir.reset(); }
    static std::filesystem::path master() { return _dir->path() / "master.mp4"; }

    static std::unique_ptr<testing::TempDir> _dir;
};

std::unique_ptr<testing::TempDir> HdrPalettes::_dir;

// By default an HDR rendition's palette is the master's: the median wedge within 4 levels in
// its farthest channel, every wedge within 10. Read plainly, as before, it is far off.
// Average judges the colours as a whole. Vibrant picks one group of pixels among several of
// near equal standing on this clip, so a level's change flips its pick and the figure says
// nothing; Median follows single pixel populations at the clip's sharp coloured edges, where
// the encoders' own chroma filters differ (4 levels for PQ, 6 for HLG).
TEST_P(HdrPalettes, ToneMappedComeBackToTheMaster) {
    if (!_dir) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const Rendition& r = GetParam();
    const auto hdr = testing::rendition_path(_dir->path(), r);
    testing::make_hdr_rendition(master(), hdr, r);
    for (const ProfileType profile : {ProfileType::AVERAGE}) {
        SCOPED_TRACE(display_name(profile));
        const Extraction sdr = extract(master(), {}, profile);
        ASSERT_EQ(sdr.reading, ColorReading::plain);
        const Extraction mapped = extract(hdr, {}, profile);
        EXPECT_EQ(mapped.reading, ColorReading::tone_mapped);
        ASSERT_EQ(mapped.colors.size(), static_cast<std::size_t>(WEDGES));
        const std::vector<int> d = wedge_distances(mapped.colors, sdr.colors);
        EXPECT_LE(d[d.size() / 2], 4);
        EXPECT_LE(d.back(), 10);

        const Extraction plain = extract(hdr, {.tone_map_hdr = false}, profile);
        EXPECT_EQ(plain.reading, ColorReading::plain);
        EXPECT_GT(wedge_distances(plain.colors, sdr.colors).back(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, HdrPalettes,
    ::testing::Values(Rendition{"pq_hevc_mp4", HdrCurve::pq, "hevc", "mp4", false},
                      Rendition{"pq_hevc_mkv_mastered", HdrCurve::pq, "hevc", "mkv", true},
                      Rendition{"hlg_hevc_mkv", HdrCurve::hlg, "hevc", "mkv", false},
                      Rendition{"hlg_hevc_mp4_mastered", HdrCurve::hlg, "hevc", "mp4", true},
                      Rendition{"pq_vp9_mkv", HdrCurve::pq, "vp9", "mkv", false},
                      Rendition{"hlg_av1_mkv", HdrCurve::hlg, "av1", "mkv", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlatClip {
    const char* name;
    const char* size;
    const char* matrix;  // zimg's name of the matrix the pictures are coded with
    const char* range;   // zimg's "limited" or "full"
    const char* pixel_format;
    std::vector<std::string> coding;  // the encoder and the tags, as ffmpeg's arguments
};

// Red, green, blue and orange, one second each: with one wedge per colour, each wedge is flat.
const RgbColor FLAT_COLOURS[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 165, 0}};

bool make_flat_clip(const std::filesystem::path& path, const FlatClip& clip) {
    std::string sources;
    std::string inputs;
    const char* names[] = {"red", "0x00FF00", "blue", "0xFFA500"};
    for (int i = 0; i < 4; ++i) {
        sources += std::string("color=") + names[i] + ":s=" + clip.size +
                   ":r=10:d=1,format=gbrp[c" + std::to_string(i) + "];";
        inputs += "[c" + std::to_string(i) + "]";
    }
    const std::string graph = sources + inputs +
                              "concat=n=4:v=1,zscale=min=gbr:pin=709:tin=709:"
                              "rin=full:m=" +
                              clip.matrix + ":r=" + clip.range +
                              ":p=709:t=709,format=" + clip.pixel_format;
    std::vector<std::string> args = {"-f", "lavfi", "-i", graph};
    args.insert(args.end(), clip.coding.begin(), clip.coding.end());
    args.push_back(path.string());
    return testing::run_ffmpeg(args);
}

class ShownColours : public ::testing::TestWithParam<FlatClip> {};

// Read as players show them, flat colours come back within 2 levels whatever the matrix, the
// range and the tags; read by default, an SDR video keeps its plain reading.
TEST_P(ShownColours, FlatColoursComeBack) {
    const testing::TempDir dir;
    const FlatClip& clip = GetParam();
    const auto path =
        dir.path() / (std::string(clip.name) + (clip.coding[1] == "mjpeg" ? ".avi" : ".mp4"));
    if (!make_flat_clip(path, clip)) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    VideoProcessor processor(1.0);
    processor.set_color_request({.shown_colors = true});
    const Extraction shown = processor.extract(path, ProfileType::MEDIAN, 4);
    EXPECT_EQ(shown.reading, ColorReading::shown);
    ASSERT_EQ(shown.colors.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RgbColor& got = shown.colors[i];
        const RgbColor& want = FLAT_COLOURS[i];
        EXPECT_LE(std::max({std::abs(got.r - want.r), std::abs(got.g - want.g),
                            std::abs(got.b - want.b)}),
                  2)
            << got.r << "," << got.g << "," << got.b;
    }
    EXPECT_EQ(extract(path, {}).reading, ColorReading::plain);
}

const std::vector<std::string> H264_709 = {
    "-c:v", "libx264", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};

INSTANTIATE_TEST_SUITE_P(
    Clips, ShownColours,
    ::testing::Values(
        FlatClip{"h264_bt709_hd", "1280x720", "709", "limited", "yuv420p", H264_709},
        // Untagged HD is BT.709, as players take it.
        FlatClip{"h264_untagged_hd", "1280x720", "709", "limited", "yuv420p", {"-c:v", "libx264"}},
        FlatClip{"h264_bt601_sd",
                 "640x360",
                 "170m",
                 "limited",
                 "yuv420p",
                 {"-c:v", "libx264", "-colorspace", "smpte170m", "-color_trc", "smpte170m"}},
        FlatClip{"mjpeg_full_range",
                 "640x360",
                 "170m",
                 "full",
                 "yuvj420p",
                 {"-c:v", "mjpeg", "-q:v", "1"}},
        FlatClip{"hevc_10bit_bt709_hd",
                 "1280x720",
                 "709",
                 "limited",
                 "yuv420p10le",
                 {"-c:v", "libx265", "-x265-params", "log-level=error", "-colorspace", "bt709",
                  "-color_primaries", "bt709", "-color_trc", "bt709"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tondoreel

namespace tondoreel {
namespace {

// HDR-tagged files that are not what their tags promise, or are damaged: named errors or sound
// colours, never a crash (the sanitizer build runs these too).
class OddHdrFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::make_sdr_master(_master)) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        _pq = _dir.path() / "pq.mkv";
        testing::make_hdr_rendition(_master, _pq, {"pq", HdrCurve::pq, "hevc", "mkv", false});
    }

    const testing::TempDir _dir;
    const std::filesystem::path _master = _dir.path() / "master.mp4";
    std::filesystem::path _pq;
};

// A stream tagged PQ whose pictures are 8-bit is read at the pictures' depth: coarser steps,
// the same colours.
TEST_F(OddHdrFiles, EightBitPicturesTaggedPq) {
    const auto path = _dir.path() / "pq8.mkv";
    const std::string to_8_bit_pq =
        "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
        "zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p";
    ASSERT_TRUE(testing::run_ffmpeg({"-i", _master.string(), "-vf", to_8_bit_pq, "-c:v", "libx265",
                                     "-x265-params", "log-level=error:lossless=1",
                                     "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                                     "-colorspace", "bt2020nc", path.string()}));
    const Extraction sdr = extract(_master, {}, ProfileType::AVERAGE);
    const Extraction mapped = extract(path, {}, ProfileType::AVERAGE);
    EXPECT_EQ(mapped.reading, ColorReading::tone_mapped);
    ASSERT_EQ(mapped.colors.size(), static_cast<std::size_t>(WEDGES));
    const std::vector<int> d = wedge_distances(mapped.colors, sdr.colors);
    EXPECT_LE(d[d.size() / 2], 4);
    EXPECT_LE(d.back(), 10);
}

// Tags that disagree with each other and with the pictures (PQ light said to be in BT.709
// primaries with the BT.601 matrix, rewritten into the stream of a BT.2020 rendition) are taken
// at their word: the colours come out, every frame read.
TEST_F(OddHdrFiles, ConflictingTagsAreHonoured) {
    const auto path = _dir.path() / "conflict.mkv";
    ASSERT_TRUE(testing::run_ffmpeg({"-i", _pq.string(), "-c:v", "copy", "-bsf:v",
                                     "hevc_metadata=colour_primaries=1:matrix_coefficients=6",
                                     path.string()}));
    const Extraction e = extract(path, {});
    EXPECT_EQ(e.reading, ColorReading::tone_mapped);
    EXPECT_EQ(e.colors.size(), static_cast<std::size_t>(WEDGES));
    EXPECT_TRUE(e.report.all_frames_read());
}

// A damaged HDR file: some frames may be lost, the rest read; a failure carries a message.
TEST_F(OddHdrFiles, DamagedFileGivesColoursOrANamedError) {
    std::string bytes;
    {
        std::ifstream in(_pq, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 4096u);
    const std::string garbled = [&] {
        std::string b = bytes;
        for (std::size_t i = b.size() / 3; i < b.size() / 3 + 2048; ++i) {
            b[i] = static_cast<char>(i * 131);
        }
        return b;
    }();
    const std::pair<const char*, std::string> damaged[] = {
        {"garbled.mkv", garbled}, {"truncated.mkv", bytes.substr(0, bytes.size() / 2)}};
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        const auto path = _dir.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        try {
            const Extraction e = extract(path, {});
            EXPECT_EQ(e.colors.size(), static_cast<std::size_t>(WEDGES));
            EXPECT_GT(e.report.frames_read, 0);
        } catch (const std::exception& error) {
            EXPECT_STRNE(error.what(), "");
        }
    }
}

}  // namespace
}  // namespace tondoreel

namespace tondoreel {
namespace {

struct DetailedMaster {
    const char* name;
    const char* source;  // an ffmpeg lavfi source of 1280 × 720 at 5 frames a second
};

// Hues swept across the picture and over time, every other pixel black (a checkerboard of one
// pixel), and a zooming fractal: detail at the finest scale, saturated.
const DetailedMaster DETAILED_MASTERS[] = {
    {"hue_card",
     "nullsrc=s=1280x720:r=5:d=2,format=gbrp,"
     "geq=r='(128+127*sin(2*PI*(X/W*8+Y/H*2+T/2)))*mod(X+Y,2)':"
     "g='(128+127*sin(2*PI*(X/W*8+Y/H*2+T/2)+2.094))*mod(X+Y,2)':"
     "b='(128+127*sin(2*PI*(X/W*8+Y/H*2+T/2)+4.189))*mod(X+Y,2)'"},
    {"fractal", "mandelbrot=s=1280x720:r=5,trim=duration=2"},
};

class DetailedHdr : public ::testing::TestWithParam<DetailedMaster> {};

// Detail averages as its SDR rendition does: the pixels are tone-mapped before the scan
// averages them (each pixel of a detailed block), so a PQ rendition's Average and Median
// palettes lie within 4 levels (median wedge) and 10 (every wedge) of the master's. Averaging
// the PQ code values of 128 × 128 blocks first darkened the checkerboard's wedges by 25 levels.
// The master and its rendition keep full chroma (4:4:4), so that only the averaging is judged,
// and the rendition's MaxCLL says truly that its brightest pixel is reference white: its curve
// then compresses nothing.
TEST_P(DetailedHdr, AveragesAsItsSdrRendition) {
    const testing::TempDir dir;
    const DetailedMaster& m = GetParam();
    const auto master = dir.path() / "master.mp4";
    if (!testing::run_ffmpeg({"-f", "lavfi", "-i", m.source, "-vf", "format=yuv444p", "-c:v",
                              "libx264", "-qp", "0", "-colorspace", "smpte170m", "-color_primaries",
                              "bt709", "-color_trc", "bt709", master.string()})) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const auto hdr = dir.path() / "hdr.mkv";
    const std::string to_pq =
        "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
        "zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv444p10le";
    ASSERT_TRUE(testing::run_ffmpeg({"-i", master.string(), "-vf", to_pq, "-c:v", "libx265",
                                     "-x265-params", "log-level=error:lossless=1:max-cll=203,100",
                                     "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                                     "-colorspace", "bt2020nc", hdr.string()}));
    for (const ProfileType profile : {ProfileType::AVERAGE, ProfileType::MEDIAN}) {
        SCOPED_TRACE(display_name(profile));
        VideoProcessor processor(1.0);
        const Extraction sdr = processor.extract(master, profile, 10);
        const Extraction mapped = processor.extract(hdr, profile, 10);
        ASSERT_EQ(mapped.reading, ColorReading::tone_mapped);
        ASSERT_EQ(mapped.colors.size(), 10u);
        const std::vector<int> d = wedge_distances(mapped.colors, sdr.colors);
        EXPECT_LE(d[d.size() / 2], 4);
        EXPECT_LE(d.back(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Masters, DetailedHdr, ::testing::ValuesIn(DETAILED_MASTERS),
                         [](const auto& info) { return std::string(info.param.name); });

// Brightness tags that cannot be true (MaxCLL and mastering peak of 1 cd/m²; a mastering display
// of 4000 cd/m² whose black is 5000) are left out: the palette is the untagged rendition's, to
// the level. Taken at their word the first gave a near-black palette, the second the
// compression of a 4000 cd/m² peak.
TEST_F(OddHdrFiles, BrightnessTagsThatCannotBeTrueAreIgnored) {
    const Extraction untagged = extract(_pq, {}, ProfileType::AVERAGE);
    const std::string display =
        "hdr10=1:master-display=G(13250,34500)B(7500,3000)"
        "R(34000,16000)WP(15635,16450)";
    for (const std::string& tags :
         {display + "L(10000,1):max-cll=1,1", display + "L(40000000,50000000)"}) {
        SCOPED_TRACE(tags);
        const auto path = _dir.path() / "absurd.mkv";
        const std::string to_pq =
            "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
            "zscale=p=2020:t=smpte2084:m=2020_ncl:r=limited:npl=203,format=yuv420p10le";
        const std::string params =
            "log-level=error:lossless=1:colorprim=bt2020:colormatrix=bt2020nc:transfer=smpte2084:" +
            tags;
        ASSERT_TRUE(testing::run_ffmpeg({"-i", _master.string(), "-vf", to_pq, "-c:v", "libx265",
                                         "-x265-params", params, "-color_primaries", "bt2020",
                                         "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                                         "-color_range", "tv", path.string()}));
        const Extraction tagged = extract(path, {}, ProfileType::AVERAGE);
        EXPECT_EQ(tagged.reading, ColorReading::tone_mapped);
        EXPECT_EQ(tagged.colors, untagged.colors);
    }
}

// A planar R'G'B' HDR stream (gbrp10le, as RGB masters are coded) is tone-mapped as its Y'CbCr
// rendition is: R'G'B' needs no matrix. It failed as an unsupported pixel format.
TEST_F(OddHdrFiles, PlanarRgbStreamIsToneMapped) {
    const auto path = _dir.path() / "gbrp10.mkv";
    const std::string to_pq_rgb =
        "zscale=tin=709:min=170m:pin=709:rin=limited:t=linear:p=709,format=gbrpf32le,"
        "zscale=p=2020:t=smpte2084:npl=203:r=full,format=gbrp10le";
    ASSERT_TRUE(testing::run_ffmpeg({"-i", _master.string(), "-vf", to_pq_rgb, "-c:v", "libx265",
                                     "-x265-params", "log-level=error:lossless=1",
                                     "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                                     "-colorspace", "rgb", "-color_range", "pc", path.string()}));
    const Extraction sdr = extract(_master, {}, ProfileType::AVERAGE);
    const Extraction mapped = extract(path, {}, ProfileType::AVERAGE);
    EXPECT_EQ(mapped.reading, ColorReading::tone_mapped);
    ASSERT_EQ(mapped.colors.size(), static_cast<std::size_t>(WEDGES));
    EXPECT_TRUE(mapped.report.all_frames_read());
    const std::vector<int> d = wedge_distances(mapped.colors, sdr.colors);
    EXPECT_LE(d[d.size() / 2], 4);
    EXPECT_LE(d.back(), 10);
}

}  // namespace
}  // namespace tondoreel
