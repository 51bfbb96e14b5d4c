#include "core/video/video_metadata.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/video/frame_numbering.h"

namespace tondoreel {

namespace {

// The reported value truncated toward zero; one that has no integer form is an error.
double whole_part(double value, const char* what) {
    if (!std::isfinite(value)) {
        throw std::runtime_error(std::string("Video reports a ") + what + " that is not a number");
    }
    return std::trunc(value);
}

// A count of 2^63 frames or more cannot be planned in 64-bit frame numbers. A count below 1
// makes the video unusable whatever its size, so it is kept as 0.
std::int64_t to_frame_count(double value) {
    const double whole = whole_part(value, "frame count");
    if (whole >= FRAME_NUMBER_LIMIT) {
        throw std::runtime_error("Video reports a frame count out of range");
    }
    return whole > 0 ? static_cast<std::int64_t>(whole) : 0;
}

// Sizes are kept for information only; absurd ones are held at the ends of the range rather
// than overflowing.
std::int64_t to_size(double value, const char* what) {
    const double whole = whole_part(value, what);
    if (whole >= FRAME_NUMBER_LIMIT) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (whole < -FRAME_NUMBER_LIMIT) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(whole);
}

}  // namespace

std::optional<VideoMetadata> get_video_metadata(const std::filesystem::path& video_path) {
    const std::unique_ptr<FrameSource> source = make_frame_source({});
    return get_video_metadata(video_path, *source);
}

std::optional<VideoMetadata> get_video_metadata(const std::filesystem::path& video_path,
                                                FrameSource& source) {
    FrameSourceGuard guard(source);
    if (!source.open(video_path)) {
        return std::nullopt;
    }
    return read_video_metadata(video_path, source);
}

std::optional<VideoMetadata> read_video_metadata(const std::filesystem::path& video_path,
                                                 FrameSource& source) {
    VideoMetadata metadata;
    metadata.path = video_path;
    metadata.fps = source.fps();
    metadata.total_frames = to_frame_count(source.frame_count());
    metadata.width = to_size(source.frame_width(), "frame width");
    metadata.height = to_size(source.frame_height(), "frame height");
    // Written so that a frame rate that is not a number also gives no duration.
    metadata.duration =
        metadata.fps > 0 ? static_cast<double>(metadata.total_frames) / metadata.fps : 0.0;
    if (!(metadata.duration > 0)) {
        return std::nullopt;
    }
    return metadata;
}

}  // namespace tondoreel
