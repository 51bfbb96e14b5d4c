#include "batch/run_plan.h"

#include <system_error>

#include "batch/name_text.h"
#include "batch/palette_clash.h"
#include "core/naming/output_name.h"

namespace tondoreel {

namespace {

// Known colours are data, maybe from another machine: their palettes go only into the output
// folder (or the working folder), never beside a video named in them, and below it only at
// folders that never climb out of it.
std::filesystem::path palette_path(const RunInput& input, ProfileType profile,
                                   const RunSettings& settings) {
    std::optional<std::filesystem::path> folder = settings.output_folder;
    if (folder && input.subfolder) {
        *folder /= *input.subfolder;
    }
    if (!input.known) {
        return output_path_for(input.video, profile, folder, settings.palette_form);
    }
    return output_path_inside(input.video, profile, folder.value_or(std::filesystem::path()),
                              settings.palette_form)
        .value();
}

}  // namespace

RunPlan plan_run(std::vector<RunInput> inputs, RunSettings settings, const PathText& path_text) {
    const PathText& shown = path_text ? path_text : PathText(display_text);
    RunPlan plan{.settings = std::move(settings), .entries = {}};
    std::vector<std::filesystem::path> palettes;
    for (RunInput& input : inputs) {
        RunEntry entry;
        entry.profile = input.known ? input.known->profile : plan.settings.profile_type;
        if (plan.settings.write_images) {
            entry.output = palette_path(input, entry.profile, plan.settings);
        }
        entry.video = std::move(input.video);
        entry.make_folder = input.subfolder.has_value() && plan.settings.output_folder;
        entry.queued = input.queued;
        if (input.known) {
            entry.known_colors = std::move(input.known->colors);
        }
        palettes.push_back(entry.output);
        plan.entries.push_back(std::move(entry));
    }
    // Every entry holds its palette's name, whether it is processed now or was done (or
    // skipped) before: a later entry of the same name must not replace that file.
    const auto owners = earlier_palette_owners(palettes);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (owners[i]) {
            plan.entries[i].clash = palette_clash_message(shown(plan.entries[i].output),
                                                          shown(plan.entries[*owners[i]].video));
        }
    }
    return plan;
}

RunPlan plan_queue(const std::vector<VideoFile>& queue, RunSettings settings) {
    std::vector<RunInput> inputs;
    inputs.reserve(queue.size());
    for (const VideoFile& file : queue) {
        inputs.push_back({.video = file.path, .queued = file.status == FileStatus::PENDING});
    }
    return plan_run(std::move(inputs), std::move(settings));
}

std::vector<std::size_t> skip_existing_palettes(RunPlan& plan) {
    std::vector<std::size_t> skipped;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        RunEntry& entry = plan.entries[i];
        std::error_code ignored;
        // A palette of the name that an earlier entry owns is that entry's: this video stays
        // queued, for the worker to fail it instead of calling it done.
        if (!entry.queued || !entry.clash.isEmpty() || entry.output.empty() ||
            !std::filesystem::is_regular_file(entry.output, ignored)) {
            continue;
        }
        entry.queued = false;
        skipped.push_back(i);
    }
    return skipped;
}

}  // namespace tondoreel
