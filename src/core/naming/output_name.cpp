/*
 * Builds a palette's path from the video's path, the profile and the form. Both path functions
 * share one file name builder. One falls back to the video's own folder and takes the name as it
 * comes; the other tests the name before and after building and returns nothing if it fails.
 */
#include "core/naming/output_name.h"

#include "core/naming/path_bytes.h"
#include "core/naming/path_rules.h"

namespace tondoreel {

std::string output_file_name(const std::filesystem::path& video_path, ProfileType profile_type,
                             PaletteForm form) {
    const std::string name = path_to_bytes(last_component(video_path));
    // Without an extension nothing is cut: "Movie.mp4" keeps 9 - 4 = 5 characters, while ".hidden"
    // stays whole.
    const std::string stem = name.substr(0, name.size() - last_extension(name).size());
    return stem + "_palette_" + ascii_lower(display_name(profile_type)) +
           std::string(shape_suffix(form.shape)) + std::string(format_extension(form.format));
}

std::filesystem::path output_path_for(const std::filesystem::path& video_path,
                                      ProfileType profile_type,
                                      const std::optional<std::filesystem::path>& output_folder,
                                      PaletteForm form) {
    const std::filesystem::path folder =
        output_folder ? *output_folder : folder_of_last_component(video_path);
    return folder / path_from_bytes(output_file_name(video_path, profile_type, form));
}

std::optional<std::filesystem::path> output_path_inside(const std::filesystem::path& video_path,
                                                        ProfileType profile_type,
                                                        const std::filesystem::path& output_folder,
                                                        PaletteForm form) {
    const std::string name = path_to_bytes(last_component(video_path));
    // Tested on the raw name, because the added suffix would hide these cases: ".." would become
    // an ordinary name starting ".._palette_".
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::filesystem::path file =
        path_from_bytes(output_file_name(video_path, profile_type, form));
    // Must come before the join, where a right-hand path with a root of its own can replace the
    // output folder.
    if (file.has_root_path() || file.has_parent_path()) {
        return std::nullopt;
    }
    return output_folder / file;
}

}  // namespace tondoreel
