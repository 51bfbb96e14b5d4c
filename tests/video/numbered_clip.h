#pragma once

#include <filesystem>
#include <opencv2/core/mat.hpp>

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

}  // namespace tondoreel::testing
