/*
 * Opens a video in an OpenCV capture once a file check passes, and moves and reports its position
 * by frame number.
 */
#include "core/video/opencv_frame_source.h"

#include <system_error>

#include "core/video/file_check.h"

namespace tondoreel {

bool OpenCvFrameSource::open(const std::filesystem::path& path) {
    _open_failure = file_check_failure(path);
    if (!_open_failure.empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        _open_failure = error.message();
        return false;
    }
    // A failure here leaves _open_failure empty, since only the two earlier steps fill it.
    return _capture.open(absolute.string()) && _capture.isOpened();
}

bool OpenCvFrameSource::seek(std::int64_t frame) {
    return _capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(frame));
}

std::int64_t OpenCvFrameSource::position() {
    // The negated range test also catches NaN, and its upper bound keeps the cast within int64
    // range.
    const double position = _capture.get(cv::CAP_PROP_POS_FRAMES);
    // Anything that is not a frame number a video could have counts as not knowing.
    if (!(position >= 0 && position < 9.0e18)) {
        return -1;
    }
    return static_cast<std::int64_t>(position);
}

std::unique_ptr<FrameSource> make_opencv_frame_source() {
    return std::make_unique<OpenCvFrameSource>();
}

}  // namespace tondoreel
