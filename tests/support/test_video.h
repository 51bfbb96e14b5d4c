#pragma once

#include <filesystem>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

#include "core/color/rgb_color.h"
#include "temp_dir.h"

namespace tondoreel::testing {

struct VideoSpec {
    int width = 64;
    int height = 48;
    double fps = 24.0;
    std::string fourcc = "MJPG";  // "MJPG" for .avi, "mp4v" for .mp4, "XVID" for .mkv
};

// Writes one frame of flat colour per entry of `frame_colors` through OpenCV's writer.
// Throws std::runtime_error when the writer cannot be opened.
void write_flat_video(const std::filesystem::path& path, const std::vector<RgbColor>& frame_colors,
                      const VideoSpec& spec = {});

// `count` frames all of `color`.
void write_flat_video(const std::filesystem::path& path, RgbColor color, int count,
                      const VideoSpec& spec = {});

// `count` frames of 4 x 4 squares of random colours, the same for the same `pattern`: a busy
// picture, whose wedges a profile that draws at random (Dominant) reduces differently with
// different draws.
void write_busy_video(const std::filesystem::path& path, int count, const VideoSpec& spec = {},
                      unsigned pattern = 1);

// `count` frames whose picture is a flat colour on its left two fifths and a gradient on the
// rest, brighter to the right and more saturated towards the bottom, both changing with the
// frame's time, so that every wedge tells where in the clip it was read and the profiles that
// take a share of the pixels (Vibrant, Highlight) move when black pixels join them. Outside
// `picture` the frames are black (letterbox or pillarbox bars); an empty `picture` is the whole
// frame. The picture depends on its own size alone, so a barred clip's picture is the clip of that
// picture without bars.
void write_time_hue_video(const std::filesystem::path& path, int count, const VideoSpec& spec,
                          cv::Rect picture = {});

}  // namespace tondoreel::testing
