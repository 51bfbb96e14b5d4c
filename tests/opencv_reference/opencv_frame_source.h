#pragma once

#include <memory>
#include <opencv2/videoio.hpp>
#include <vector>

#include "core/video/frame_source.h"

namespace tondoreel {

// The capture backends a video file is offered to, in OpenCV's order of priority (which the
// environment may change), leaving out those that must never see a file.
std::vector<cv::VideoCaptureAPIs> file_backends();

// OpenCV's own video capture, which every palette was once read through: the tests and benchmarks
// hold our reader against it (frame numbers, positions, pixels). The programs never link it.

// A FrameSource backed by cv::VideoCapture.
class OpenCvFrameSource final : public FrameSource {
public:
    // Opens nothing that is not a readable regular file, and only through file_backends(), the
    // first that opens it winning, as with OpenCV's own choice. The decoder gets the path made
    // absolute: it reads a name such as "pipe:0.mp4" or "concat:a.mp4|b.mp4" as a protocol, but
    // never one that begins with "/".
    bool open(const std::filesystem::path& path) override;
    std::string open_failure() const override { return _open_failure; }

    double fps() override { return _capture.get(cv::CAP_PROP_FPS); }
    double frame_count() override { return _capture.get(cv::CAP_PROP_FRAME_COUNT); }
    double frame_width() override { return _capture.get(cv::CAP_PROP_FRAME_WIDTH); }
    double frame_height() override { return _capture.get(cv::CAP_PROP_FRAME_HEIGHT); }

    bool grab() override { return _capture.grab(); }
    bool seek(std::int64_t frame) override;
    bool read(cv::Mat& frame) override { return _capture.read(frame); }
    std::int64_t position() override;
    void release() override { _capture.release(); }

private:
    cv::VideoCapture _capture;
    std::string _open_failure;
};

// A fresh, unopened capture.
std::unique_ptr<FrameSource> make_opencv_frame_source();

}  // namespace tondoreel
