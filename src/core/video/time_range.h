#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tondoreel {

// One end of the stretch of a video that a palette spans, as the user wrote it: a time from the
// video's start, or a share of its length, which only the video itself turns into seconds.
struct TimeMark {
    enum class Unit { SECONDS, PERCENT };
    Unit unit = Unit::SECONDS;
    double value = 0.0;  // seconds, or percent of the length (0 to 100)

    bool operator==(const TimeMark&) const = default;
};

// The stretch asked for; an end left out is the video's own (its start, its end).
struct TimeRange {
    std::optional<TimeMark> start;
    std::optional<TimeMark> end;

    bool whole_video() const { return !start && !end; }
    bool operator==(const TimeRange&) const = default;
};

// A stretch in seconds from the video's start: begin < end, both within its length.
struct TimeSpan {
    double begin = 0.0;
    double end = 0.0;

    bool operator==(const TimeSpan&) const = default;
};

// Reads a time as a command line gives it: seconds ("90", "12.5"), [HH:]MM:SS[.frac]
// ("1:30", "01:02:03.25"; minutes and seconds below 60 after an hour or minute field), or a
// percent of the length ("5%", "97.5%", at most 100). Nothing for any other text, a sign
// included, or a value too large to be a time.
std::optional<TimeMark> parse_time_mark(std::string_view text);

// What can be told wrong about a range from its marks alone, before any video is opened: a
// start at 100 %, an end at 0, a start not before its end in the same unit. Empty when nothing.
std::string range_usage_error(const TimeRange& range);

// The range in seconds of a video `duration` seconds long. Throws std::runtime_error, with a
// message saying which end is wrong and the video's length, when a time in seconds lies past
// the length or the start is not before the end.
TimeSpan resolve_time_range(const TimeRange& range, double duration);

// A number as the messages write it, to three decimals at most: "90", "12.5".
std::string number_text(double value);
// Seconds as the messages write them: "90 s", "12.5 s".
std::string seconds_text(double seconds);

}  // namespace tondoreel
