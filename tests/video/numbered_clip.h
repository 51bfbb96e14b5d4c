#pragma once

#include <filesystem>
#include <functional>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

namespace tondoreel::testing {

// Frames that carry their own number, drawn as 12 large black and white blocks (4 across, 3
// down, most significant first), so that a frame read tells which frame it is whatever a codec
// made of it.
inline constexpr int NUMBERED_WIDTH = 128;
inline constexpr int NUMBERED_HEIGHT = 96;

cv::Mat numbered_frame(int number);

// The number a frame shows, read from the middle of each block; -1 for an empty frame.
int number_of(const cv::Mat& frame);

// `frames` numbered frames at `fps` in nearly lossless MJPEG (`folder`/numbered.avi), the
// source that clips are encoded from.
std::filesystem::path write_numbered_source(const std::filesystem::path& folder, int frames,
                                            double fps);

// `source` encoded by ffmpeg with the arguments `encoding` into `folder`/`file`, the first time
// it is asked for (later calls find it there), and then handed to `afterwards` (damage, a
// patch) when given; empty when ffmpeg is not installed.
std::filesystem::path encoded_clip(
    const std::filesystem::path& folder, const std::string& file,
    const std::filesystem::path& source, const std::vector<std::string>& encoding,
    const std::function<void(const std::filesystem::path&)>& afterwards);

}  // namespace tondoreel::testing
