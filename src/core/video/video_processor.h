#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/color/color_profile.h"
#include "core/color/rgb_color.h"

namespace tondoreel {

// The number of wedges of every palette the application makes.
inline constexpr int NUM_WEDGES = 360;

// Called with (current, total) as an extraction advances; total is the wedge count.
using ProgressCallback = std::function<void(int current, int total)>;

// Turns one video file into one colour per wedge of its running time.
// One processor serves a whole run; `cancel` may be called from any thread.
class VideoProcessor {
public:
    explicit VideoProcessor(double cpu_limit = 0.75, int downsample_size = 16);

    double cpu_limit() const { return _cpu_limit; }
    int downsample_size() const { return _downsample_size; }

    void cancel();
    void reset();

    // `num_wedges` colours, wedge 0 first; an empty list when a cancel was seen.
    // Throws std::runtime_error("Could not open video file") for an unusable video;
    // other failures pass through with their own message.
    std::vector<RgbColor> extract_colors(const std::filesystem::path& video_path,
                                         ProfileType profile_type, int num_wedges = NUM_WEDGES,
                                         const ProgressCallback& progress_callback = {});

private:
    double _cpu_limit;
    int _downsample_size;
    std::atomic<bool> _cancelled{false};
};

}  // namespace tondoreel
