// How the extractor chooses a video's reading from what its stream says and what was asked for,
// and reads accordingly, through the one opening of the video that also gave its metadata: SDR
// videos by default exactly as always, HDR ones (and every video, when shown colours are asked
// for) through their reading's converter. The tests hand the reader the plain converter, so
// that the palette must come out the same to the bit whichever reading read it: the same
// frames, converted the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/color/color_profile.h"
#include "core/picture/color_reading.h"
#include "core/picture/frame_converter.h"
#include "core/video/libav_frame_source.h"
#include "core/video/video_processor.h"
#include "ffmpeg_fixtures.h"
#include "temp_dir.h"
#include "test_video.h"

namespace tondoreel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int WEDGES = 36;
// Neither flag is set, so even an HDR stream is read plainly. The reference palettes are made with
// this request.
constexpr ColorRequest PLAIN_ONLY{.tone_map_hdr = false, .shown_colors = false};
constexpr ColorRequest SHOWN{.tone_map_hdr = true, .shown_colors = true};

// A real reader whose stream says what the test wants it to say of its colours.
class ScriptedColorSource final : public FrameSource {
public:
    // The processor gets ownership of the source, so the count of questions lives with the test
    // and is held by reference. It must outlive the source.
    ScriptedColorSource(std::optional<StreamColor> color, int& asked)
        : _color(color), _asked(asked) {}

    // Opening, seeking and reading all go to the real reader, so the frames are those of the file
    // and stream_color() is the one answer that is scripted.
    bool open(const fs::path& path) override { return _reader.open(path); }
    double fps() override { return _reader.fps(); }
    double frame_count() override { return _reader.frame_count(); }
    double frame_width() override { return _reader.frame_width(); }
    double frame_height() override { return _reader.frame_height(); }
    bool grab() override { return _reader.grab(); }
    bool seek(std::int64_t frame) override { return _reader.seek(frame); }
    bool read(cv::Mat& frame) override { return _reader.read(frame); }
    std::int64_t position() override { return _reader.position(); }
    void release() override { _reader.release(); }
    // Const, yet it can count: `_asked` is a reference, and the int it refers to is not const.
    std::optional<StreamColor> stream_color() const override {
        ++_asked;
        return _color;
    }

private:
    LibavFrameSource _reader;
    std::optional<StreamColor> _color;
    int& _asked;
};

// What the extractor asked of the converter factory.
struct ConverterCall {
    ColorReading reading;
    StreamColor color;
    // Side of the small picture the converter is asked for; the HDR test compares it with the
    // processor's downsample_size().
    int thumbnail_side;
};

// The clips are static and made once for the suite, as encoding them is slow work to repeat. The
// counters are ordinary members: GoogleTest builds a new fixture for each test, so they start at
// zero and empty.
class ReadingChoice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempDir();
        sdr = folder->path() / "sdr.avi";
        // 120 frames at the default 24 fps, so five seconds. The busy picture gives the palettes
        // something to differ in if other frames were read.
        write_busy_video(sdr, 120);
        const fs::path pq_path = folder->path() / "pq.mkv";
        // Four seconds of 10-bit HEVC (96 frames) marked as PQ with BT.2020 colours. The 10 bits
        // and the PQ transfer are what the HDR test expects to find in the converter call.
        if (run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=160x90:r=24:d=4", "-c:v", "libx265",
                        "-pix_fmt", "yuv420p10le", "-x265-params",
                        "log-level=none:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc",
                        pq_path.string()})) {
            // Set after ffmpeg succeeded and not before, so an empty `pq` tells the HDR tests to
            // skip.
            pq = pq_path;
        }
    }
    static void TearDownTestSuite() {
        // Deleting the TempDir removes the clips with it, so the paths in `sdr` and `pq` lead
        // nowhere afterwards.
        delete folder;
        folder = nullptr;
    }

    // A processor whose openings are counted and whose converters are the plain one, the calls
    // for them kept.
    void configure(VideoProcessor& p, ColorRequest request) {
        // Both factories below capture `this`, so the processor must not be used after the fixture
        // is gone. Here each one is a local of its test.
        p.set_color_request(request);
        p.set_frame_source_factory([this](const ReadingStop& stop) {
            ++_sources_made;
            return make_frame_source(stop);
        });
        // The requested reading is recorded but not carried out: the plain converter comes back
        // whatever was asked for, which is what lets the palettes be compared for equality.
        p.set_converter_factory([this](ColorReading reading, const StreamColor& color, int side) {
            _converter_calls.push_back({reading, color, side});
            return make_plain_converter();
        });
    }

    // Uses a processor of its own that never goes through configure(), so making the reference
    // adds nothing to the test's counts.
    static Extraction plain_extraction(const fs::path& path) {
        VideoProcessor p(1.0);
        p.set_color_request(PLAIN_ONLY);
        return p.extract(path, ProfileType::AVERAGE, WEDGES);
    }

    static TempDir* folder;
    static fs::path sdr;
    static std::optional<fs::path> pq;
    int _sources_made = 0;
    std::vector<ConverterCall> _converter_calls;
};

TempDir* ReadingChoice::folder = nullptr;
fs::path ReadingChoice::sdr;
std::optional<fs::path> ReadingChoice::pq;

TEST_F(ReadingChoice, SdrVideoIsReadAsAlwaysByDefault) {
    VideoProcessor p(1.0);
    configure(p, ColorRequest{});
    const Extraction extraction = p.extract(sdr, ProfileType::AVERAGE, WEDGES);
    EXPECT_EQ(extraction.reading, ColorReading::plain);
    EXPECT_EQ(_sources_made, 1);
    // The plain reading does not ask the converter factory for anything, which is how the test
    // tells it from the others.
    EXPECT_TRUE(_converter_calls.empty());
    EXPECT_EQ(extraction.colors, plain_extraction(sdr).colors);
}

TEST_F(ReadingChoice, HdrVideoIsToneMappedThroughItsOneOpening) {
    if (!pq) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    VideoProcessor p(1.0);
    configure(p, ColorRequest{});
    const Extraction extraction = p.extract(*pq, ProfileType::AVERAGE, WEDGES);
    EXPECT_EQ(extraction.reading, ColorReading::tone_mapped);
    // A second opening, say one for the metadata and one for the frames, would make this 2.
    EXPECT_EQ(_sources_made, 1);
    // ASSERT rather than EXPECT, because the lines below index the first call and must not run on
    // an empty list.
    ASSERT_EQ(_converter_calls.size(), 1U);
    EXPECT_EQ(_converter_calls[0].reading, ColorReading::tone_mapped);
    EXPECT_EQ(_converter_calls[0].color.transfer, StreamColor::TRANSFER_PQ);
    EXPECT_EQ(_converter_calls[0].color.bit_depth, 10);
    EXPECT_EQ(_converter_calls[0].thumbnail_side, p.downsample_size());
    const Extraction plain = plain_extraction(*pq);
    EXPECT_EQ(plain.reading, ColorReading::plain);
    // The counts are compared as well as the colours, so a difference in which frames were read
    // shows up as such.
    EXPECT_EQ(extraction.report.frames_planned, plain.report.frames_planned);
    EXPECT_EQ(extraction.report.frames_read, plain.report.frames_read);
    EXPECT_EQ(extraction.colors, plain.colors);
}

TEST_F(ReadingChoice, HdrVideoIsReadPlainlyWhenToneMappingIsNotAskedFor) {
    if (!pq) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    VideoProcessor p(1.0);
    configure(p, PLAIN_ONLY);
    EXPECT_EQ(p.extract(*pq, ProfileType::AVERAGE, WEDGES).reading, ColorReading::plain);
    EXPECT_EQ(_sources_made, 1);
    EXPECT_TRUE(_converter_calls.empty());
}

TEST_F(ReadingChoice, ShownColorsReadEveryVideoThroughTheirConverter) {
    VideoProcessor p(1.0);
    // The clip is the same SDR one that the default request reads plainly, so the request alone
    // makes the difference.
    configure(p, SHOWN);
    const Extraction extraction = p.extract(sdr, ProfileType::AVERAGE, WEDGES);
    EXPECT_EQ(extraction.reading, ColorReading::shown);
    EXPECT_EQ(_sources_made, 1);
    ASSERT_EQ(_converter_calls.size(), 1U);
    EXPECT_EQ(_converter_calls[0].reading, ColorReading::shown);
    EXPECT_EQ(extraction.colors, plain_extraction(sdr).colors);
}

TEST_F(ReadingChoice, DolbyVisionProfile5FailsUnlessReadPlainly) {
    // The file behind it is still the ordinary SDR clip. The refusal therefore comes from what the
    // stream says, not from frames that fail to decode.
    StreamColor dolby_vision;
    dolby_vision.dolby_vision_profile = DOLBY_VISION_PROFILE_WITHOUT_BASE_LAYER;
    int asked = 0;
    const FrameSourceFactory scripted = [&](const ReadingStop&) {
        return std::make_unique<ScriptedColorSource>(dolby_vision, asked);
    };
    for (const ColorRequest request : {ColorRequest{}, SHOWN}) {
        VideoProcessor p(1.0);
        configure(p, request);
        // Replaces the counting source factory that configure() has just set, so `_sources_made`
        // stays 0 here. The recording converter factory remains in place.
        p.set_frame_source_factory(scripted);
        try {
            p.extract(sdr, ProfileType::AVERAGE, WEDGES);
            ADD_FAILURE() << "A Dolby Vision profile 5 video was read";
        } catch (const std::runtime_error& e) {
            // STREQ compares the text; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(e.what(), DOLBY_VISION_PROFILE_5_FAILURE);
        }
    }
    // One question for each of the two requests, as `asked` is shared by both passes. The empty
    // call list shows that the failure comes before a converter is made.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(_converter_calls.empty());

    VideoProcessor plain(1.0);
    configure(plain, PLAIN_ONLY);
    plain.set_frame_source_factory(scripted);
    EXPECT_EQ(plain.extract(sdr, ProfileType::AVERAGE, WEDGES).reading, ColorReading::plain);
    EXPECT_EQ(asked, 2);  // the plain reading asks the stream nothing
}

TEST_F(ReadingChoice, VideoWhoseStreamSaysNothingIsReadPlainly) {
    VideoProcessor p(1.0);
    configure(p, SHOWN);
    int asked = 0;
    p.set_frame_source_factory([&](const ReadingStop&) {
        // nullopt stands for a reader that cannot tell its colours. Even with shown colours asked
        // for, the extraction then succeeds plainly instead of failing.
        return std::make_unique<ScriptedColorSource>(std::nullopt, asked);
    });
    const Extraction extraction = p.extract(sdr, ProfileType::AVERAGE, WEDGES);
    EXPECT_EQ(extraction.reading, ColorReading::plain);
    // Unlike with PLAIN_ONLY, the stream is asked here, once, and the choice falls to plain on its
    // answer.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(_converter_calls.empty());
    EXPECT_EQ(extraction.colors, plain_extraction(sdr).colors);
}

}  // namespace
}  // namespace tondoreel::testing
