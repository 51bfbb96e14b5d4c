/*
 * Turns typed time marks into a checked stretch of a video, in seconds. A mark is a percentage, a
 * plain number of seconds or a clock time, and parse_time_mark picks the form by a trailing '%' or
 * a ':'. Checking comes in two stages: range_usage_error finds what is wrong whatever the video's
 * length, and resolve_time_range needs the duration and throws for the rest. Malformed text gives
 * nullopt rather than an exception.
 */
#include "core/video/time_range.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace tondoreel {

namespace {

// Longer whole parts are no time of any video (a billion seconds is 31 years).
constexpr std::size_t MAX_WHOLE_DIGITS = 9;
constexpr double FULL_LENGTH_PERCENT = 100.0;
constexpr double SECONDS_PER_MINUTE = 60.0;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A run of 1 to MAX_WHOLE_DIGITS digits, optionally followed by '.' and at least one digit.
std::optional<double> plain_number(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits_only = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), is_digit);
    };
    // The digits are checked before from_chars, which would also take a sign, an exponent or
    // "inf". So "12.5" passes, while "12.", ".5", "-1" and "1e3" do not.
    if (whole.empty() || whole.size() > MAX_WHOLE_DIGITS || !digits_only(whole) ||
        (point != std::string_view::npos && (fraction.empty() || !digits_only(fraction)))) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A field of a clock time before its seconds: digits only; below 60 when `bounded`.
std::optional<double> clock_field(std::string_view text, bool bounded) {
    if (text.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> value = plain_number(text);
    if (!value || (bounded && *value >= SECONDS_PER_MINUTE)) {
        return std::nullopt;
    }
    return value;
}

// [HH:]MM:SS[.frac], read left to right into seconds.
std::optional<double> clock_time(std::string_view text) {
    const std::size_t last = text.rfind(':');
    const std::size_t first = text.find(':');
    const std::string_view seconds_part = text.substr(last + 1);
    // Only the part before the '.' is counted, so "5:07.25" passes and "5:7" does not.
    if (seconds_part.substr(0, seconds_part.find('.')).size() != 2) {
        return std::nullopt;  // SS has two digits
    }
    const std::optional<double> seconds = plain_number(seconds_part);
    if (!seconds || *seconds >= SECONDS_PER_MINUTE) {
        return std::nullopt;
    }
    std::optional<double> minutes;
    std::optional<double> hours = 0.0;
    if (first == last) {
        // With a single ':' the minutes are the leading field and may exceed 59: "90:00" is 5400
        // seconds. Once hours are given, they must stay below 60.
        minutes = clock_field(text.substr(0, first), false);
    } else {
        const std::string_view middle = text.substr(first + 1, last - first - 1);
        // A third ':' would end up in the middle field, as in "1:2:3:04".
        if (middle.find(':') != std::string_view::npos) {
            return std::nullopt;
        }
        hours = clock_field(text.substr(0, first), false);
        minutes = clock_field(middle, true);
    }
    if (!hours || !minutes) {
        return std::nullopt;
    }
    return (*hours * SECONDS_PER_MINUTE + *minutes) * SECONDS_PER_MINUTE + *seconds;
}

std::string mark_text(const TimeMark& mark) {
    return mark.unit == TimeMark::Unit::PERCENT ? number_text(mark.value) + "%"
                                                : seconds_text(mark.value);
}

double seconds_of(const TimeMark& mark, double duration) {
    if (mark.unit == TimeMark::Unit::SECONDS) {
        return mark.value;
    }
    // The whole length is the length itself, and no share reaches past it, whatever the
    // rounding of the product.
    if (mark.value >= FULL_LENGTH_PERCENT) {
        return duration;
    }
    // 25% of an 80 second video is 80 x 25 / 100 = 20 seconds.
    return std::min(duration, duration * mark.value / FULL_LENGTH_PERCENT);
}

}  // namespace

std::optional<TimeMark> parse_time_mark(std::string_view text) {
    if (!text.empty() && text.back() == '%') {
        const std::optional<double> percent = plain_number(text.substr(0, text.size() - 1));
        if (!percent) {
            return std::nullopt;
        }
        return TimeMark{TimeMark::Unit::PERCENT, *percent};
    }
    const std::optional<double> seconds =
        text.find(':') == std::string_view::npos ? plain_number(text) : clock_time(text);
    if (!seconds) {
        return std::nullopt;
    }
    return TimeMark{TimeMark::Unit::SECONDS, *seconds};
}

// Returns the message for the first fault found, or an empty string when there is none. A missing
// mark is no fault, since it stands for the video's own start or end.
std::string range_usage_error(const TimeRange& range) {
    const auto percent = [](const std::optional<TimeMark>& mark) {
        return mark && mark->unit == TimeMark::Unit::PERCENT;
    };
    for (const auto& [mark, name] : {std::pair{&range.start, "start"}, {&range.end, "end"}}) {
        if (percent(*mark) && (*mark)->value > FULL_LENGTH_PERCENT) {
            return std::string("The ") + name + " " + mark_text(**mark) +
                   " lies beyond the video's length (100%)";
        }
    }
    if (percent(range.start) && range.start->value == FULL_LENGTH_PERCENT) {
        return "The start 100% leaves nothing of the video";
    }
    if (range.end && range.end->value == 0) {
        return "The end " + mark_text(*range.end) + " leaves nothing of the video";
    }
    // Only marks of one unit can be compared without the duration. A start of 50% with an end of
    // 20 seconds passes here and is settled by resolve_time_range.
    if (range.start && range.end && range.start->unit == range.end->unit &&
        range.start->value >= range.end->value) {
        return "The start " + mark_text(*range.start) + " is not before the end " +
               mark_text(*range.end);
    }
    return {};
}

// The returned span keeps begin < end <= duration, which the span form of build_sampling_plan
// demands. Marks in seconds are not clamped, so one past the end throws instead of being
// shortened.
TimeSpan resolve_time_range(const TimeRange& range, double duration) {
    const TimeSpan span{.begin = range.start ? seconds_of(*range.start, duration) : 0.0,
                        .end = range.end ? seconds_of(*range.end, duration) : duration};
    const std::string length = " lies past the end of the video (" + seconds_text(duration) + ")";
    if (span.begin >= duration) {
        throw std::runtime_error("The start " + seconds_text(span.begin) + length);
    }
    if (span.end > duration) {
        throw std::runtime_error("The end " + seconds_text(span.end) + length);
    }
    // Reached by mixed units: in a 60 second video, 50% to 20 seconds becomes 30 to 20.
    if (span.begin >= span.end) {
        throw std::runtime_error("The start " + seconds_text(span.begin) +
                                 " is not before the end " + seconds_text(span.end));
    }
    return span;
}

std::string number_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    // The three decimals guarantee a '.', which stops the stripping before it reaches the whole
    // part: "12.500" becomes "12.5", and "100.000" becomes "100." and then "100".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string seconds_text(double seconds) {
    return number_text(seconds) + " s";
}

}  // namespace tondoreel
