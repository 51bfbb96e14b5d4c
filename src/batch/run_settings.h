#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "batch/waiting_limits.h"
#include "core/color/color_profile.h"
#include "core/naming/palette_form.h"
#include "core/picture/color_reading.h"
#include "core/render/palette_renderer.h"
#include "core/video/cpu_limit.h"
#include "core/video/time_range.h"
#include "core/video/video_processor.h"

namespace tondoreel {

// A whole-number setting's range, both ends included.
struct RunLimit {
    int low;
    int high;

    constexpr bool admits(int value) const { return value >= low && value <= high; }
};

// The side of a palette a run may ask for, in pixels. Below it a disc of 360 wedges no longer
// shows them; above it the image of one palette takes a gigabyte of memory.
inline constexpr RunLimit RESOLUTION_LIMIT{16, 16384};
// DEFAULT_RESOLUTION, the side a run asks for unless told otherwise, is the renderer's.
// The height a strip may be given, in pixels; its default is the renderer's (strip_renderer.h).
inline constexpr RunLimit STRIP_HEIGHT_LIMIT{1, RESOLUTION_LIMIT.high};
// How many wedges a palette may have; the window always asks for NUM_WEDGES.
inline constexpr RunLimit WEDGE_LIMIT{1, 3600};
// The share of one processor a run may use, in whole percents (cpu_limit.h).
inline constexpr RunLimit CPU_PERCENT_LIMIT{MIN_CPU_PERCENT, MAX_CPU_PERCENT};

// How long the reading of one video may go without a sign of life (reading_watch.h) before the
// run gives up on that video, fails it and goes on with the next, in whole seconds. The longest
// silence measured on sound files is far below the default, DEFAULT_READ_TIMEOUT
// (waiting_limits.h).
inline constexpr RunLimit READ_TIMEOUT_LIMIT{1, 86400};

// Everything one run needs besides its queue. The window fills it from its controls when
// Generate is pressed, the command line from its options; the worker only reads it.
struct RunSettings {
    int resolution = DEFAULT_RESOLUTION;  // side of the square palette, in pixels
    // Folder for every palette of the run; absent: each palette goes beside its video.
    std::optional<std::filesystem::path> output_folder;
    bool transparent_bg = false;
    // A disc or a strip, in a PNG or an SVG file; the default is the disc in PNG.
    PaletteForm palette_form = {};
    ProfileType profile_type = DEFAULT_PROFILE;
    double cpu_limit = DEFAULT_CPU_LIMIT;  // fraction of one processor, see cpu_limit.h
    int num_wedges = NUM_WEDGES;
    // Without images an entry still ends with `file_completed`, with an empty path.
    bool write_images = true;
    // Whether the run's stop also abandons a palette being saved. The window lets that save
    // complete; the command line stops it, leaving no file behind and the earlier one intact.
    bool cancel_saves = false;
    // Where the random choices of each video's extraction start (the command line's --seed):
    // each video's reading draws from a generator of its own, started from it, so a video's
    // colours depend on the seed alone, not on the videos before it, a reading given up on or
    // the process. Absent (the window), each reading's generator is seeded from the system's
    // entropy source.
    std::optional<std::uint64_t> random_seed = std::nullopt;
    // How long a video's reading may show no sign of life before the run gives up on it.
    std::chrono::milliseconds read_timeout = DEFAULT_READ_TIMEOUT;
    // How decoded pictures become colours: HDR tone-mapped unless told not to, and every video
    // read as players show it on request (color_reading.h). The default leaves every SDR video's
    // colours as the plain reading gives them.
    ColorRequest color_request = {};
    // The stretch of each video that its wedges span (--start, --end): the whole video unless
    // told otherwise.
    TimeRange time_range = {};
    // Leave each video's black bars out of its colours (--crop-bars, "Ignore black bars").
    bool crop_bars = false;
};

}  // namespace tondoreel
