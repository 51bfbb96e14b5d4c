#include "opencv_frame_source.h"

#include <opencv2/videoio/registry.hpp>

#include "core/video/file_check.h"

namespace tondoreel {

namespace {

// Backends that are never asked to open a file. GStreamer's type finder can hang for good on
// some files that no other backend opens (random bytes), taking signals' effect with it, and
// leaves threads and descriptors behind for every file it fails on; gphoto2 probes for cameras.
// Every video of the test corpus that opens at all opens through FFmpeg, which comes first.
bool never_for_files(cv::VideoCaptureAPIs backend) {
    return backend == cv::CAP_GSTREAMER || backend == cv::CAP_GPHOTO2;
}

}  // namespace

std::vector<cv::VideoCaptureAPIs> file_backends() {
    std::vector<cv::VideoCaptureAPIs> backends;
    for (const cv::VideoCaptureAPIs backend : cv::videoio_registry::getStreamBackends()) {
        if (!never_for_files(backend)) {
            backends.push_back(backend);
        }
    }
    return backends;
}

bool OpenCvFrameSource::open(const std::filesystem::path& path) {
    const std::optional<std::filesystem::path> absolute = decodable_path(path, _open_failure);
    if (!absolute) {
        return false;
    }
    for (const cv::VideoCaptureAPIs backend : file_backends()) {
        if (_capture.open(absolute->string(), backend) && _capture.isOpened()) {
            return true;
        }
    }
    return false;
}

bool OpenCvFrameSource::seek(std::int64_t frame) {
    return _capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(frame));
}

std::int64_t OpenCvFrameSource::position() {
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
