#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/color/color_profile.h"
#include "core/video/cpu_limit.h"
#include "core/video/video_processor.h"

namespace tondoreel {

// Everything one run needs besides its queue. The window fills it from its controls when
// Generate is pressed, the command line from its options; the worker only reads it.
struct RunSettings {
    int resolution = 4000;  // side of the square palette, in pixels
    // Folder for every palette of the run; absent: each palette goes beside its video.
    std::optional<std::filesystem::path> output_folder;
    bool transparent_bg = false;
    ProfileType profile_type = DEFAULT_PROFILE;
    double cpu_limit = DEFAULT_CPU_LIMIT;  // fraction of one processor, see cpu_limit.h
    int num_wedges = NUM_WEDGES;
    // Without images an entry still ends with `file_completed`, with an empty path.
    bool write_images = true;
    // Whether a cancel also stops a palette being saved. The window lets that save complete;
    // the command line stops it, leaving no file behind and the earlier one intact.
    bool cancel_saves = false;
    // Where the random choices of each video's extraction start (the command line's --seed):
    // the process-wide generator is restarted from it as each extraction begins, so a video's
    // colours depend on the seed alone, not on the videos before it or the process. Absent
    // (the window), the generator is left alone and stays unseeded.
    std::optional<std::uint64_t> random_seed = std::nullopt;
};

}  // namespace tondoreel
