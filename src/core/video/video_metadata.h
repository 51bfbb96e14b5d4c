#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/video/frame_source.h"

namespace tondoreel {

// What one opening of a video tells about it; filled once and never changed.
// Every record handed out has fps > 0, total_frames >= 1 and duration > 0.
struct VideoMetadata {
    std::filesystem::path path;  // as the caller passed it
    double duration = 0.0;       // seconds: total_frames / fps
    double fps = 0.0;
    std::int64_t total_frames = 0;
    // As reported, not validated; held within the 64-bit range.
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The metadata of the video at `video_path`, or nothing when it cannot be opened or its
// frame rate or frame count is not positive. Throws std::runtime_error when the frame count,
// width or height is infinite or not a number, or the frame count is 2^63 or more.
// The reader is released before returning, on every way out.
std::optional<VideoMetadata> get_video_metadata(const std::filesystem::path& video_path);

// The same, read through `source` (unopened; it is opened here and released again).
std::optional<VideoMetadata> get_video_metadata(const std::filesystem::path& video_path,
                                                FrameSource& source);

// The same, read off `source`, opened on `video_path`; the source stays open, so that the
// same opening goes on to read the frames.
std::optional<VideoMetadata> read_video_metadata(const std::filesystem::path& video_path,
                                                 FrameSource& source);

}  // namespace tondoreel
