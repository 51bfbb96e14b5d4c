#pragma once

#include <filesystem>
#include <vector>

#include "core/color/color_profile.h"
#include "core/color/rgb_color.h"
#include "core/video/frame_source.h"
#include "core/video/progress_callback.h"
#include "core/video/throttle.h"

namespace tondoreel {

// A quick, coarse extraction: fewer wedges, smaller thumbnails, no throttling and no way to
// cancel it.
class PreviewProcessor {
public:
    explicit PreviewProcessor(int num_wedges = 36, int downsample_size = 8);

    int num_wedges() const { return _num_wedges; }
    int downsample_size() const { return _downsample_size; }

    // `num_wedges` colours, through a fresh VideoProcessor at full speed; its errors pass
    // through unchanged.
    std::vector<RgbColor> extract_colors(const std::filesystem::path& video_path,
                                         ProfileType profile_type,
                                         const ProgressCallback& progress_callback = {});

    // Handed on to every processor this preview creates (tests script their own sources).
    void set_frame_source_factory(FrameSourceFactory factory);
    void set_sleeper(Sleeper sleeper);

private:
    int _num_wedges;
    int _downsample_size;
    FrameSourceFactory _frame_source_factory = make_frame_source;
    Sleeper _sleeper = sleep_this_thread;
};

}  // namespace tondoreel
