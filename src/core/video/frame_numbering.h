#pragma once

#include <cstdint>

namespace tondoreel {

// How the reader numbers a stream's frames and counts them, from the stream's timing alone: the
// rules of OpenCV 4.6's FFmpeg backend, whose numbers every palette was made with, in one place
// and in plain numbers, so that they can be checked without a file.
//
// The backend computes in plain 64-bit arithmetic, where a timestamp that is not there (the
// smallest 64-bit number) wraps around, and converts doubles with the processor's truncating
// conversion, which gives the smallest 64-bit number for anything out of range. Both are spelt
// out here, so that the same numbers come out without undefined behaviour.

// 2^63: the first value past the range of std::int64_t, exactly representable as a double. No
// frame number, frame count or position reaches it.
inline constexpr double FRAME_NUMBER_LIMIT = 9223372036854775808.0;

// The smallest 64-bit number: what libav stores for a timestamp it does not know.
inline constexpr std::int64_t NO_TIMESTAMP = INT64_MIN;

struct Ratio {
    int num = 0;
    int den = 1;
};

// A ratio as a double; 0 when either term is 0.
double to_double(Ratio r);

std::int64_t wrapping_sub(std::int64_t a, std::int64_t b);
std::int64_t wrapping_add(std::int64_t a, std::int64_t b);
// Toward zero; NO_TIMESTAMP for what has no 64-bit form (the processor's conversion).
std::int64_t truncated(double value);
// To nearest, ties to even; the smallest int for what has no int form (cvRound).
int rounded(double value);

// What a stream and its container say of its timing.
struct StreamTiming {
    Ratio avg_frame_rate;
    Ratio time_base;
    std::int64_t start_time = NO_TIMESTAMP;          // in time_base
    std::int64_t stream_duration = NO_TIMESTAMP;     // in time_base
    std::int64_t container_duration = NO_TIMESTAMP;  // in microseconds
    std::int64_t stated_frames = 0;                  // 0: the container states none
};

// Frames per second: the stream's average rate, or one frame per tick of its time base.
double stream_fps(const StreamTiming& timing);
// Seconds: the container's duration, or the stream's own when the container's is too small.
double stream_seconds(const StreamTiming& timing);
// The stated count, or else the seconds times the rate, rounded.
std::int64_t estimated_frames(const StreamTiming& timing);
// The number of the frame shown at `timestamp`, counted from the stream's start.
std::int64_t frame_number_at(const StreamTiming& timing, std::int64_t timestamp);
// The timestamp a seek to frame `frame` aims at.
std::int64_t timestamp_of_frame(const StreamTiming& timing, std::int64_t frame);
// A frame counter as a position: -1 for what is no frame number a video could have.
std::int64_t position_of(double frame_counter);

// What one pass over the packets of a stream that states no frame count found.
struct PacketCount {
    std::int64_t packets = 0;
    // Where the last packet ends, in seconds on the clock of the container's duration (from the
    // container's start; from zero for Matroska, whose duration counts from there); negative
    // when no packet carried a timestamp.
    double last_end_seconds = -1;
};

// The frame count of a stream that states none, `seconds` long by its container, whose packets
// were counted because its estimate may be wrong (frame_count_is_a_guess). The estimate stands
// unless the packets show it wrong: a stream of unknown length is as long as its packets, and so
// is one whose packets run to the end of its duration in a count of their own (a Matroska file
// whose timestamps start late, or of variable frame rate, whose average rate says little): any
// count below the estimate (frames that are not there would be black wedges), or well above
// it. A stream whose packets end well before its duration keeps the estimate: it lost its tail,
// and the wedges past its end stay black.
std::int64_t counted_frames(std::int64_t estimate, double seconds, const PacketCount& count);

// Whether a stream's estimated frame count can be so wrong that its packets must be counted: it
// has no usable estimate at all and is coded as films are (`film_coding`: pictures in coded
// order, as MPEG-1/2, H.264 and HEVC code them; an elementary stream of unknown length, as
// camcorders write; not a picture named like a video, which stays unusable), or its container
// states no count and its rate is a guess (`rate_is_a_guess`: Matroska's average rate, taken from
// the first frames or a default duration, with a duration counted from timestamp zero). Other
// containers' rates are the stream's own (MPEG's coded rate), and a shortfall of packets there
// is damage, whose frames keep their places.
bool frame_count_is_a_guess(const StreamTiming& timing, bool rate_is_a_guess, bool film_coding);

}  // namespace tondoreel
