// The reader's frame arithmetic on plain numbers: how a stream's timing becomes its frame count
// and frame numbers, and when its packets are counted instead of trusting that count.

#include "core/video/frame_numbering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tondoreel::testing {
namespace {

// 24 fps in a millisecond time base, as Matroska writes it, and 5 s in the container.
StreamTiming matroska_like(std::int64_t container_us = 5000000) {
    return StreamTiming{.avg_frame_rate = {24, 1},
                        .time_base = {1, 1000},
                        .start_time = 0,
                        .stream_duration = NO_TIMESTAMP,
                        .container_duration = container_us,
                        .stated_frames = 0};
}

TEST(FrameNumbering, CountsAndNumbersAsTheBackendDid) {
    StreamTiming timing = matroska_like();
    EXPECT_EQ(stream_fps(timing), 24.0);
    EXPECT_EQ(estimated_frames(timing), 120);
    timing.stated_frames = 118;
    EXPECT_EQ(estimated_frames(timing), 118);  // a stated count is taken at its word
    // Without a rate, one frame per tick of the time base.
    timing.avg_frame_rate = {0, 0};
    EXPECT_EQ(stream_fps(timing), 1000.0);
    // A frame number from a timestamp, rounded; a seek's timestamp from a frame number.
    timing = matroska_like();
    timing.start_time = 10000;
    EXPECT_EQ(frame_number_at(timing, 10000), 0);
    EXPECT_EQ(frame_number_at(timing, 10042), 1);
    EXPECT_EQ(timestamp_of_frame(timing, 24), 11000);
    // A timestamp that is not there wraps, as in the backend's 64-bit arithmetic, without
    // undefined behaviour; numbers beyond 2^63 become the smallest one.
    EXPECT_EQ(truncated(FRAME_NUMBER_LIMIT), NO_TIMESTAMP);
    EXPECT_EQ(truncated(-FRAME_NUMBER_LIMIT), NO_TIMESTAMP);
    EXPECT_EQ(truncated(-2.9), -2);
    EXPECT_EQ(wrapping_sub(NO_TIMESTAMP, 1), INT64_MAX);
    EXPECT_EQ(position_of(-1), -1);
    EXPECT_EQ(position_of(FRAME_NUMBER_LIMIT), -1);
    EXPECT_EQ(position_of(41), 41);
}

struct CountCase {
    std::string name;
    std::int64_t estimate;
    double seconds;
    PacketCount count;
    std::int64_t expected;
};

std::ostream& operator<<(std::ostream& out, const CountCase& c) {
    return out << c.name;
}

class CountedFrames : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountedFrames, TheEstimateStandsUnlessThePacketsShowItWrong) {
    const CountCase& c = GetParam();
    EXPECT_EQ(counted_frames(c.estimate, c.seconds, c.count), c.expected);
}

const std::vector<CountCase> COUNT_CASES = {
    {"agrees", 120, 5, {.packets = 120, .last_end_seconds = 5}, 120},
    // Two frames more than a rounded duration makes of it: sampled a little less densely, as
    // ever. Two fewer would be two black wedges at the end.
    {"two more", 120, 5, {.packets = 122, .last_end_seconds = 5}, 120},
    {"two fewer", 120, 5, {.packets = 118, .last_end_seconds = 5}, 118},
    // Timestamps from 10 s on in a duration counted from zero: 15 s of container, 5 of frames.
    {"late start", 360, 15, {.packets = 120, .last_end_seconds = 15}, 120},
    // A variable rate whose average the container guessed too high, or too low.
    {"rate guessed high", 419, 13.966, {.packets = 301, .last_end_seconds = 13.96}, 301},
    {"rate guessed low", 200, 10, {.packets = 301, .last_end_seconds = 9.9}, 301},
    // A lost tail: the packets end far before the duration, and the wedges past them stay black.
    {"truncated", 480, 20, {.packets = 160, .last_end_seconds = 6.7}, 480},
    // No usable estimate at all: as long as the packets.
    {"unknown length", -5, -1, {.packets = 125, .last_end_seconds = 5}, 125},
    {"nothing counted", 120, 5, {.packets = 0, .last_end_seconds = -1}, 120},
    {"no timestamps", 360, 15, {.packets = 120, .last_end_seconds = -1}, 360},
};

INSTANTIATE_TEST_SUITE_P(Cases, CountedFrames, ::testing::ValuesIn(COUNT_CASES),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });

TEST(FrameNumbering, PacketsAreCountedOnlyWhereTheCountMayBeAGuess) {
    StreamTiming timing = matroska_like();
    EXPECT_TRUE(frame_count_is_a_guess(timing, true, true));    // Matroska
    EXPECT_FALSE(frame_count_is_a_guess(timing, false, true));  // MPEG-TS or -PS: damage keeps
    timing.stated_frames = 120;                                 // its frames' places
    EXPECT_FALSE(frame_count_is_a_guess(timing, true, true));   // a stated count
    timing = matroska_like(NO_TIMESTAMP);
    EXPECT_TRUE(frame_count_is_a_guess(timing, false, true));    // an elementary stream
    EXPECT_FALSE(frame_count_is_a_guess(timing, false, false));  // a picture named like a video
}

}  // namespace
}  // namespace tondoreel::testing
