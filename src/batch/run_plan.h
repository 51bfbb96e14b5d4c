#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "batch/run_settings.h"
#include "batch/video_file.h"
#include "batch/wedge_colors.h"
#include "core/color/color_profile.h"

namespace tondoreel {

// Colours computed before (the command line's --from-colors): the entry's palette is drawn
// from them with their own profile, and its video is never opened.
struct KnownColors {
    ProfileType profile = DEFAULT_PROFILE;
    WedgeColors colors;
};

// One video as a front end hands it to the planner.
struct RunInput {
    std::filesystem::path video;
    // False: done in an earlier run, or left out by whoever queued it; no event names it.
    bool queued = true;
    // The folders below the run's output folder that take this palette, created as needed
    // (the command line's --keep-tree). Absent: the output folder itself.
    std::optional<std::filesystem::path> subfolder{};
    std::optional<KnownColors> known{};
};

// One entry of a planned run, at its position in the queue.
struct RunEntry {
    std::filesystem::path video;
    ProfileType profile = DEFAULT_PROFILE;  // the run's, or the known colours' own
    // Where the palette goes; empty when the run writes no images.
    std::filesystem::path output;
    bool make_folder = false;  // the output's folders are created when missing
    bool queued = true;
    // An earlier entry has this entry's palette path: the entry fails with this message
    // instead of replacing that palette. Empty: no clash.
    QString clash;
    std::optional<WedgeColors> known_colors;
};

// Everything a run is: its settings and, per entry, what to do and where its palette goes.
// Computed once, before the run starts; the worker follows it and derives no path of its own.
struct RunPlan {
    RunSettings settings;
    std::vector<RunEntry> entries;
};

// How a plan shows a path in its messages.
using PathText = std::function<QString(const std::filesystem::path&)>;

// Plans a run. A video's palette is named after it with its profile (output_name.h), in the
// output folder (and `subfolder` below it) or else beside the video; a palette from known
// colours goes into the output folder or else the working folder, named after the video's last
// component, which must have one. Every entry holds its palette's path, queued or not: a later
// entry of the same palette fails rather than replace the file of an earlier one. `path_text`
// shows the paths of a clash's message (default: display_text).
RunPlan plan_run(std::vector<RunInput> inputs, RunSettings settings,
                 const PathText& path_text = {});

// The window's plan: its queue as it stands, the PENDING entries queued.
RunPlan plan_queue(const std::vector<VideoFile>& queue, RunSettings settings);

// Leaves out every queued entry whose palette is already there as a file (or a link to one)
// and that no earlier entry owns; answers their indices. A folder, a dangling link or a FIFO in
// a palette's place is left to the save, which fails that entry and says why.
std::vector<std::size_t> skip_existing_palettes(RunPlan& plan);

}  // namespace tondoreel
