#include "core/video/video_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>

#include "core/video/frame_scan.h"
#include "core/video/sampling_plan.h"
#include "fake_frame_source.h"
#include "temp_dir.h"

namespace tondoreel::testing {
namespace {

using Report = std::pair<int, int>;
using Reports = std::vector<Report>;

std::vector<int> currents(const Reports& reports, std::size_t from, std::size_t count) {
    std::vector<int> values;
    for (std::size_t i = from; i < from + count && i < reports.size(); ++i) {
        values.push_back(reports[i].first);
    }
    return values;
}

// Runs extractions on a scripted video, recording progress reports and throttle pauses.
class VideoProcessorTest : public ::testing::Test {
protected:
    void SetUp() override { attach(processor); }

    void attach(VideoProcessor& p) {
        p.set_frame_source_factory(fake_factory(video));
        p.set_stream_measure(fake_measure(video));
        p.set_sleeper(
            [this](std::chrono::duration<double> time) { sleeps.push_back(time.count()); });
    }

    std::vector<RgbColor> extract(int num_wedges = NUM_WEDGES) {
        return processor.extract_colors("clip.mp4", ProfileType::MEDIAN, num_wedges, record);
    }

    // The colour each wedge should get when every frame is a flat colour of color_of.
    std::vector<RgbColor> expected_colors(int num_wedges = NUM_WEDGES) const {
        const auto total = static_cast<std::int64_t>(video->frame_count);
        const SamplingPlan plan =
            build_sampling_plan(video->frame_count / video->fps, video->fps, total, num_wedges);
        std::vector<RgbColor> colors;
        for (const auto& frames : plan.wedge_frame_map) {
            colors.push_back(video->color_of(frames.front()));
        }
        return colors;
    }

    std::shared_ptr<FakeVideo> video = std::make_shared<FakeVideo>();
    VideoProcessor processor{1.0};
    std::vector<double> sleeps;
    Reports reports;
    std::function<void(int, int)> on_report;
    ProgressCallback record = [this](int current, int total) {
        reports.emplace_back(current, total);
        if (on_report) {
            on_report(current, total);
        }
    };
};

TEST_F(VideoProcessorTest, FlatFramesGiveTheirOwnColoursPerWedge) {
    const std::vector<RgbColor> colors = extract();
    ASSERT_EQ(colors.size(), 360u);
    EXPECT_EQ(colors, expected_colors());
    // 120 frames for 360 wedges: neighbouring wedges share a frame and so a colour.
    EXPECT_EQ(colors[0], colors[1]);
    EXPECT_EQ(video->reads.size(), 120u);
    EXPECT_EQ(video->opens, 1);  // one opening gives the metadata and the frames
    EXPECT_EQ(video->open_sources, 0);
}

TEST_F(VideoProcessorTest, ProcessorIsReusableAndEachCallBuildsItsOwnPlan) {
    EXPECT_EQ(extract(), expected_colors(360));
    video->frame_count = 30;
    EXPECT_EQ(extract(36), expected_colors(36));
}

TEST_F(VideoProcessorTest, ReportsTheFullScheduleOfATwoHourScan) {
    video->frame_count = 172800;
    ASSERT_EQ(extract().size(), 360u);
    ASSERT_EQ(reports.size(), 505u);
    EXPECT_TRUE(std::all_of(reports.begin(), reports.end(),
                            [](const Report& r) { return r.second == 360; }));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(currents(reports, 0, 5), (std::vector<int>{1, 3, 4, 6, 7}));
    EXPECT_EQ(currents(reports, 141, 3), (std::vector<int>{213, 214, 216}));
    EXPECT_EQ(currents(reports, 144, 6), (std::vector<int>{216, 216, 216, 217, 217, 218}));
    EXPECT_EQ(currents(reports, 500, 5), (std::vector<int>{358, 358, 359, 359, 360}));
    EXPECT_EQ(video->reads.size(), 7200u);
}

TEST_F(VideoProcessorTest, ReadingReportsFollowEveryFiftiethReadAttempt) {
    video->failing_frames = {49};  // a failed read still counts as an attempt
    extract();
    ASSERT_EQ(reports.size(), 2u + 360u + 1u);
    EXPECT_EQ(currents(reports, 0, 3), (std::vector<int>{90, 180, 216}));
    EXPECT_EQ(reports.back(), Report(360, 360));
}

TEST_F(VideoProcessorTest, FewerThanFiftyReadsGiveNoReadingReport) {
    video->frame_count = 30;
    extract();
    ASSERT_EQ(reports.size(), 361u);
    EXPECT_EQ(reports.front(), Report(216, 360));
}

TEST_F(VideoProcessorTest, CaptureIsReleasedBeforeTheFirstWedgeIsReduced) {
    int open_at_first_reduction = -1;
    on_report = [&](int current, int) {
        if (current >= 216 && open_at_first_reduction < 0) {
            open_at_first_reduction = video->open_sources;
        }
    };
    extract();
    EXPECT_EQ(open_at_first_reduction, 0);
}

TEST_F(VideoProcessorTest, FailedReadsLeaveOnlyTheirWedgesBlack) {
    video->failing_frames = {1};
    video->empty_frames = {119};
    std::vector<RgbColor> expected = expected_colors();
    for (int wedge : {3, 4, 5, 357, 358, 359}) {
        expected[static_cast<std::size_t>(wedge)] = {0, 0, 0};
    }
    EXPECT_EQ(extract(), expected);
}

// The first read finds the video empty; the stream's packets say no later frame can be read,
// so the scan asks for none, yet every planned attempt is counted and reported.
TEST_F(VideoProcessorTest, VideoWithNoReadableFrameStillGivesEveryWedge) {
    video->decodable_frames = 0;
    const Extraction extraction =
        processor.extract("clip.mp4", ProfileType::MEDIAN, NUM_WEDGES, record);
    EXPECT_EQ(extraction.colors, std::vector<RgbColor>(360, RgbColor{0, 0, 0}));
    EXPECT_EQ(video->reads, (std::vector<std::int64_t>{0}));  // the stream holds no packet
    EXPECT_EQ(video->opens, 1);  // one opening gives the metadata and the frames
    EXPECT_EQ(video->measures, 1);
    EXPECT_EQ(extraction.report.frames_planned, 120);
    EXPECT_EQ(extraction.report.frames_read, 0);
    EXPECT_EQ(extraction.report.empty_wedges.size(), 360u);
    EXPECT_EQ(currents(reports, 0, 2), (std::vector<int>{90, 180}));
    EXPECT_EQ(reports.back(), Report(360, 360));
}

// However many frames a file claims, the scan reads no more than the plan: 20 per wedge.
TEST_F(VideoProcessorTest, ReadsAreBoundedByThePlanNotByTheClaimedLength) {
    video->frame_count = 1e15;
    EXPECT_EQ(extract().size(), 360u);
    EXPECT_EQ(video->reads.size(), 7200u);
    EXPECT_EQ(video->open_sources, 0);
}

// A stretch the decoder cannot get past looks like the end of the video from where the scan
// stands; the frames after it still read, so the scan reads on: the same colours as a scan that
// fails on the stretch and reads everything else, and only the stretch's wedges black.
TEST_F(VideoProcessorTest, DamagedStretchInTheMiddleIsNotTakenForTheEnd) {
    const SamplingPlan plan = build_sampling_plan(120 / 24.0, 24, 120, NUM_WEDGES);
    auto run = [&](const std::shared_ptr<FakeVideo>& scripted) {
        video = scripted;
        attach(processor);
        return processor.extract("clip.mp4", ProfileType::MEDIAN);
    };
    auto stalling = std::make_shared<FakeVideo>();
    auto failing = std::make_shared<FakeVideo>();
    for (std::int64_t frame = 40; frame < 70; ++frame) {
        stalling->stalling_frames.insert(frame);
        failing->failing_frames.insert(frame);
    }
    const Extraction stalled = run(stalling);
    const Extraction failed = run(failing);
    EXPECT_EQ(stalled.colors, failed.colors);
    EXPECT_EQ(stalled.report.frames_read, failed.report.frames_read);
    EXPECT_EQ(stalled.report.frames_planned, plan.total_frames_to_read);
    ASSERT_FALSE(stalled.report.empty_wedges.empty());
    EXPECT_LT(stalled.report.empty_wedges.back(), NUM_WEDGES - 1);
    EXPECT_FALSE(stalled.colors.back() == (RgbColor{0, 0, 0}));
    EXPECT_EQ(video->open_sources, 0);
}

// A real end: past the stream's packets no frame is asked for, and the packets are counted once.
// A clean video never has them counted.
TEST_F(VideoProcessorTest, FramesPastTheStreamsPacketsAreNotAskedFor) {
    video->decodable_frames = 60;
    video->stalling_frames = {60};
    attach(processor);
    const Extraction extraction = processor.extract("clip.mp4", ProfileType::MEDIAN);
    const auto past_end = std::count_if(video->reads.begin(), video->reads.end(),
                                        [](std::int64_t f) { return f >= 60; });
    EXPECT_EQ(past_end, 1);
    EXPECT_EQ(video->measures, 1);
    EXPECT_EQ(extraction.report.frames_read, 60);

    video = std::make_shared<FakeVideo>();
    attach(processor);
    EXPECT_EQ(extract(), expected_colors());
    EXPECT_EQ(video->measures, 0);
}

// No frame takes less than a byte of its file: a claim of more frames than the file has bytes
// is checked against the stream's packets before any frame is read, even where every read
// would succeed (a scan that could otherwise seek through a tiny file for minutes). A claim the
// file could hold waits, as ever, for a read that fails as if the video had ended.
TEST_F(VideoProcessorTest, ClaimBeyondTheFilesBytesIsMeasuredBeforeTheScan) {
    TempDir dir;
    const std::filesystem::path small = dir / "small.mov";
    std::ofstream(small, std::ios::binary) << std::string(3590, 'x');
    int measures = 0;
    processor.set_stream_measure([&](const std::filesystem::path& path, double,
                                     const ReadingStop&) {
        EXPECT_EQ(path, small);
        ++measures;
        return std::optional<StreamExtent>(StreamExtent{.packets = 47, .first_unreachable = 147});
    });
    video->frame_count = 2147483648.0;
    try {
        processor.extract_colors(small, ProfileType::MEDIAN);
        ADD_FAILURE() << "an absurd claim was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Video reports 2147483648 frames, but its stream ends after 47");
    }
    EXPECT_EQ(measures, 1);
    EXPECT_TRUE(video->reads.empty());
    EXPECT_EQ(video->open_sources, 0);

    video->frame_count = 3590;  // one frame a byte: not measured before a read fails
    EXPECT_EQ(processor.extract_colors(small, ProfileType::MEDIAN).size(), std::size_t{NUM_WEDGES});
    EXPECT_EQ(measures, 1);
}

// Stopping while the packets are counted: the measure is told, and the extraction ends as
// cancelled, with nothing left open.
TEST_F(VideoProcessorTest, CancelWhileThePacketsAreCountedStopsTheExtraction) {
    video->decodable_frames = 60;
    bool saw_stop = false;
    processor.set_stream_measure(
        [&](const std::filesystem::path&, double, const ReadingStop& stop) {
            processor.cancel();
            saw_stop = stop.requested();
            return std::optional<StreamExtent>();
        });
    EXPECT_TRUE(processor.extract("clip.mp4", ProfileType::MEDIAN).colors.empty());
    EXPECT_TRUE(saw_stop);
    EXPECT_EQ(video->open_sources, 0);
}

// A claim up to a thousand times the packets the stream holds keeps the colours of what is there
// and black past the end; a larger one fails once the packets are counted, naming both numbers.
TEST_F(VideoProcessorTest, ClaimsOfMoreThanAThousandTimesTheFramesHeldFail) {
    struct Case {
        double claimed;
        std::int64_t held;
        std::string error;  // empty: colours come back
    };
    for (const Case& c :
         {Case{120, 119, ""}, Case{120, 60, ""}, Case{120, 30, ""}, Case{240, 4, ""},
          Case{240001, 240, "Video reports 240001 frames, but its stream ends after 240"},
          Case{2147483648.0, 240, "Video reports 2147483648 frames, but its stream ends after 240"},
          Case{2500000, 240, "Video reports 2500000 frames, but its stream ends after 240"}}) {
        SCOPED_TRACE(c.claimed);
        video = std::make_shared<FakeVideo>();
        video->frame_count = c.claimed;
        video->decodable_frames = c.held;
        attach(processor);
        reports.clear();
        std::string error;
        Extraction extraction;
        try {
            extraction = processor.extract("clip.mp4", ProfileType::MEDIAN, NUM_WEDGES, record);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(video->open_sources, 0);
        if (!c.error.empty()) {
            // Past the end, only the first failed read; the claim fails as soon as the packets
            // are counted.
            const auto past_end = std::count_if(video->reads.begin(), video->reads.end(),
                                                [&](std::int64_t f) { return f >= c.held; });
            EXPECT_EQ(past_end, 1);
            continue;
        }
        ASSERT_EQ(extraction.colors.size(), 360u);
        const SamplingPlan plan =
            build_sampling_plan(c.claimed / 24, 24, static_cast<std::int64_t>(c.claimed), 360);
        for (std::size_t wedge = 0; wedge < 360; ++wedge) {
            const std::int64_t frame = plan.wedge_frame_map[wedge].front();
            const RgbColor expected = frame < c.held ? video->color_of(frame) : RgbColor{0, 0, 0};
            EXPECT_EQ(extraction.colors[wedge], expected) << "wedge " << wedge;
        }
        EXPECT_EQ(extraction.report.frames_planned, plan.total_frames_to_read);
        EXPECT_EQ(extraction.report.frames_read, c.held);
        EXPECT_EQ(reports.back(), Report(360, 360));
    }
}

TEST_F(VideoProcessorTest, CancelBeforeTheCallIsIgnored) {
    processor.cancel();
    EXPECT_EQ(extract(), expected_colors());
}

TEST_F(VideoProcessorTest, CancelBeforeTheFirstReadReadsNothing) {
    video->on_open = [this] { processor.cancel(); };
    EXPECT_TRUE(extract().empty());
    EXPECT_TRUE(video->reads.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(video->open_sources, 0);
}

TEST_F(VideoProcessorTest, CancelWhileReadingStopsBeforeTheNextRead) {
    video->on_read = [this](std::int64_t frame) {
        if (frame == 75) {
            processor.cancel();
        }
    };
    EXPECT_TRUE(extract().empty());
    EXPECT_EQ(video->reads.size(), 76u);
    EXPECT_EQ(reports, (Reports{{90, 360}}));
    EXPECT_EQ(video->open_sources, 0);

    // The next call clears the flag and runs to the end.
    video->on_read = nullptr;
    EXPECT_EQ(extract().size(), 360u);
}

TEST_F(VideoProcessorTest, CancelWhileReducingStopsBeforeTheNextWedge) {
    on_report = [this](int current, int) {
        if (current >= 216) {
            processor.cancel();
        }
    };
    EXPECT_TRUE(extract().empty());
    // Reading reports 90 and 180, wedge 0's report, then nothing: no final report.
    EXPECT_EQ(reports, (Reports{{90, 360}, {180, 360}, {216, 360}}));
}

TEST_F(VideoProcessorTest, CancelFromAnotherThreadIsSeenAtTheNextRead) {
    std::promise<void> reached;
    std::promise<void> cancelled;
    video->on_read = [&](std::int64_t frame) {
        if (frame == 5) {
            reached.set_value();
            cancelled.get_future().wait();
        }
    };
    std::vector<RgbColor> result{RgbColor{1, 1, 1}};
    std::thread worker([&] { result = extract(); });
    reached.get_future().wait();
    processor.cancel();
    cancelled.set_value();
    worker.join();
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(video->reads.size(), 6u);
    EXPECT_EQ(video->open_sources, 0);
}

// A processor that follows a wider task's stop looks at it where it looks at its own flag, its
// cancel requests it, and unlike its own flag (cleared as each call begins) a stop requested
// before the call is never lost.
TEST_F(VideoProcessorTest, AFollowedStopIsSeenWhereTheFlagIsAndNeverLost) {
    struct Case {
        const char* when;
        std::int64_t stop_at_read;  // -1: before the call
        std::size_t reads;
    };
    for (const Case& c : {Case{"before the call", -1, 0}, Case{"while reading", 75, 76}}) {
        SCOPED_TRACE(c.when);
        video->reads.clear();
        std::stop_source stop;
        if (c.stop_at_read < 0) {
            stop.request_stop();
        }
        video->on_read = [&](std::int64_t frame) {
            if (frame == c.stop_at_read) {
                stop.request_stop();
            }
        };
        processor.follow_stop(stop);
        const Extraction extraction =
            processor.extract("clip.mp4", ProfileType::MEDIAN, NUM_WEDGES, record);
        EXPECT_TRUE(extraction.colors.empty());
        EXPECT_EQ(video->reads.size(), c.reads);
        EXPECT_EQ(video->open_sources, 0);
    }
    // Its cancel is the followed stop's; a later call following another stop runs to its end.
    std::stop_source next;
    processor.follow_stop(next);
    video->on_read = nullptr;
    EXPECT_EQ(extract().size(), 360u);
    processor.cancel();
    EXPECT_TRUE(next.stop_requested());
}

struct Throttle {
    double given;
    double kept;
    double read_sleep;  // seconds; 0 for none
};

class ThrottleTest : public VideoProcessorTest, public ::testing::WithParamInterface<Throttle> {};

// Sleeps follow every read attempt and wedges 0, 10, 20, ...; each report comes after the
// sleep of its step.
TEST_P(ThrottleTest, SleepsAfterReadsAndEveryTenthWedge) {
    VideoProcessor throttled(GetParam().given);
    attach(throttled);
    EXPECT_EQ(throttled.cpu_limit(), GetParam().kept);
    std::vector<std::size_t> sleeps_at_report;
    ProgressCallback callback = [&](int, int) { sleeps_at_report.push_back(sleeps.size()); };
    EXPECT_EQ(throttled.extract_colors("clip.mp4", ProfileType::MODE, 360, callback).size(), 360u);

    const double read_sleep = GetParam().read_sleep;
    if (read_sleep == 0) {
        EXPECT_TRUE(sleeps.empty());
        return;
    }
    ASSERT_EQ(sleeps.size(), 120u + 36u);
    for (std::size_t i = 0; i < sleeps.size(); ++i) {
        EXPECT_NEAR(sleeps[i], i < 120 ? read_sleep : 5 * read_sleep, 1e-12) << "sleep " << i;
    }
    ASSERT_EQ(sleeps_at_report.size(), 2u + 361u);
    EXPECT_EQ(sleeps_at_report[0], 50u);
    EXPECT_EQ(sleeps_at_report[1], 100u);
    EXPECT_EQ(sleeps_at_report[2], 121u);   // after wedge 0's sleep
    EXPECT_EQ(sleeps_at_report[12], 122u);  // after wedge 10's sleep
}

// The threads of this process, as the system lists them.
std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// A throttled scan keeps to the calling thread to its very end; an unthrottled one shrinks on a
// second thread, so that the count can be seen to change at all. The count after the extraction
// is the reference: by then the scan's own thread has ended, and any pool a library started
// for itself during the scan is there as well.
TEST_P(ThrottleTest, OnlyUnthrottledScansShrinkOnASecondThread) {
    VideoProcessor processor_at_limit(GetParam().given);
    attach(processor_at_limit);
    std::size_t at_late_frame = 0;
    video->on_read = [&](std::int64_t frame) {
        if (frame == 110) {
            at_late_frame = thread_count();
        }
    };
    EXPECT_EQ(processor_at_limit.extract_colors("clip.mp4", ProfileType::MODE).size(), 360u);
    const std::size_t after_scan = thread_count();
    ASSERT_GT(after_scan, 0u);
    EXPECT_EQ(at_late_frame, after_scan + (GetParam().read_sleep > 0 ? 0 : 1));
    EXPECT_EQ(shrinks_in_background(processor_at_limit.cpu_limit()), !(GetParam().read_sleep > 0));
}

INSTANTIATE_TEST_SUITE_P(CpuLimits, ThrottleTest,
                         ::testing::Values(Throttle{0.1, 0.25, 0.003}, Throttle{0.25, 0.25, 0.003},
                                           Throttle{0.5, 0.5, 0.002}, Throttle{0.75, 0.75, 0.001},
                                           Throttle{1.0, 1.0, 0}, Throttle{1.5, 1.0, 0}),
                         [](const auto& info) {
                             return "limit_" +
                                    std::to_string(static_cast<int>(info.param.given * 100 + 0.5)) +
                                    "_percent";
                         });

TEST(VideoProcessorDefaults, ThrottleAtThreeQuartersWithSixteenPixelThumbnails) {
    const VideoProcessor processor;
    EXPECT_EQ(processor.cpu_limit(), 0.75);
    EXPECT_EQ(processor.downsample_size(), 16);
}

TEST_F(VideoProcessorTest, UnusableVideoCannotBeOpened) {
    struct Case {
        const char* what;
        std::function<void(FakeVideo&)> script;
    };
    const std::vector<Case> cases = {
        {"first opening fails", [](FakeVideo& v) { v.successful_opens = 0; }},
        {"frame rate 0", [](FakeVideo& v) { v.fps = 0; }},
        {"frame count 0", [](FakeVideo& v) { v.frame_count = 0; }},
    };
    for (const Case& c : cases) {
        *video = FakeVideo{};
        c.script(*video);
        reports.clear();
        try {
            extract();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Could not open video file") << c.what;
        }
        EXPECT_TRUE(reports.empty()) << c.what;
        EXPECT_TRUE(video->reads.empty()) << c.what;
        EXPECT_EQ(video->open_sources, 0) << c.what;
    }
}

TEST_F(VideoProcessorTest, OtherFailuresPassThroughWithTheirOwnMessage) {
    struct Case {
        const char* message;
        std::function<void(FakeVideo&)> script;
    };
    const std::vector<Case> cases = {
        {"Video reports a frame count that is not a number",
         [](FakeVideo& v) { v.frame_count = std::numeric_limits<double>::quiet_NaN(); }},
        {"Video reports a frame width that is not a number",
         [](FakeVideo& v) { v.width = std::numeric_limits<double>::infinity(); }},
        {"Video reports a frame rate too small for its frame count",
         [](FakeVideo& v) {
             v.fps = 1e-300;
             v.frame_count = 1e12;
         }},
        {"decoder failed",
         [](FakeVideo& v) {
             v.on_read = [](std::int64_t frame) {
                 if (frame == 60) {
                     throw std::runtime_error("decoder failed");
                 }
             };
         }},
    };
    for (const Case& c : cases) {
        *video = FakeVideo{};
        c.script(*video);
        try {
            extract();
            ADD_FAILURE() << c.message << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(video->open_sources, 0) << c.message;
    }
}

TEST_F(VideoProcessorTest, WedgeCountBelowOneIsRefused) {
    EXPECT_THROW(extract(0), std::invalid_argument);
    EXPECT_EQ(video->open_sources, 0);
}

}  // namespace
}  // namespace tondoreel::testing
