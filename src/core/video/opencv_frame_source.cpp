#include "core/video/opencv_frame_source.h"

namespace tondoreel {

bool OpenCvFrameSource::open(const std::filesystem::path& path) {
    return _capture.open(path.string()) && _capture.isOpened();
}

bool OpenCvFrameSource::seek(std::int64_t frame) {
    return _capture.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(frame));
}

std::unique_ptr<FrameSource> make_opencv_frame_source() {
    return std::make_unique<OpenCvFrameSource>();
}

}  // namespace tondoreel
