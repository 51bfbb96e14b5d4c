#include "core/video/frame_numbering.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tondoreel {

namespace {

// The backend's smallest frame rate and duration taken as meaningful.
constexpr double EPS_ZERO = 0.000025;

// How far a count of packets may run past the estimate and the estimate still stand: a frame
// or two that the rounding of a duration loses, or a two-hundredth of a long film.
constexpr std::int64_t COUNT_TOLERANCE_FRAMES = 2;
constexpr std::int64_t COUNT_TOLERANCE_SHARE = 200;
// How close to the end of its duration a stream's last packet must end to have run to it.
constexpr double END_TOLERANCE_SECONDS = 1.0;
constexpr double END_TOLERANCE_SHARE = 0.02;

}  // namespace

double to_double(Ratio r) {
    return r.num == 0 || r.den == 0 ? 0. : static_cast<double>(r.num) / static_cast<double>(r.den);
}

std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t truncated(double value) {
    if (!(value >= -FRAME_NUMBER_LIMIT && value < FRAME_NUMBER_LIMIT)) {
        return NO_TIMESTAMP;
    }
    return static_cast<std::int64_t>(value);
}

int rounded(double value) {
    if (!(value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX))) {
        return INT_MIN;
    }
    return static_cast<int>(std::nearbyint(value));
}

double stream_fps(const StreamTiming& timing) {
    double fps = to_double(timing.avg_frame_rate);
    if (fps < EPS_ZERO) {
        fps = 1.0 / to_double(timing.time_base);
    }
    return fps;
}

double stream_seconds(const StreamTiming& timing) {
    double sec = static_cast<double>(timing.container_duration) / 1000000.0;
    if (sec < EPS_ZERO) {
        sec = static_cast<double>(timing.stream_duration) * to_double(timing.time_base);
    }
    return sec;
}

std::int64_t estimated_frames(const StreamTiming& timing) {
    std::int64_t frames = timing.stated_frames;
    if (frames == 0) {
        frames = truncated(std::floor(stream_seconds(timing) * stream_fps(timing) + 0.5));
    }
    return frames;
}

std::int64_t frame_number_at(const StreamTiming& timing, std::int64_t timestamp) {
    const double sec = static_cast<double>(wrapping_sub(timestamp, timing.start_time)) *
                       to_double(timing.time_base);
    return truncated(stream_fps(timing) * sec + 0.5);
}

std::int64_t timestamp_of_frame(const StreamTiming& timing, std::int64_t frame) {
    const double sec = static_cast<double>(frame) / stream_fps(timing);
    return wrapping_add(timing.start_time, truncated(sec / to_double(timing.time_base) + 0.5));
}

std::int64_t position_of(double frame_counter) {
    if (!(frame_counter >= 0 && frame_counter < FRAME_NUMBER_LIMIT)) {
        return -1;
    }
    return static_cast<std::int64_t>(frame_counter);
}

std::int64_t counted_frames(std::int64_t estimate, double seconds, const PacketCount& count) {
    if (count.packets < 1) {
        return estimate;  // nothing to count by
    }
    if (estimate < 1) {
        return count.packets;
    }
    // Frames claimed past the packets would be black wedges, however few; a few packets past
    // the estimate are frames the plan merely samples a little less densely, as it always did.
    const std::int64_t tolerance =
        std::max(COUNT_TOLERANCE_FRAMES, estimate / COUNT_TOLERANCE_SHARE);
    if (count.packets == estimate ||
        (count.packets > estimate && count.packets - estimate <= tolerance)) {
        return estimate;
    }
    const double end_tolerance = std::max(END_TOLERANCE_SECONDS, seconds * END_TOLERANCE_SHARE);
    const bool ran_to_the_end = count.last_end_seconds >= seconds - end_tolerance;
    return ran_to_the_end ? count.packets : estimate;
}

bool frame_count_is_a_guess(const StreamTiming& timing, bool rate_is_a_guess, bool film_coding) {
    if (estimated_frames(timing) < 1) {
        return film_coding;
    }
    return timing.stated_frames == 0 && rate_is_a_guess;
}

}  // namespace tondoreel
