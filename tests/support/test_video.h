#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel::testing {

// A fresh, empty folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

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

}  // namespace tondoreel::testing
