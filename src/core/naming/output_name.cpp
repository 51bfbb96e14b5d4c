#include "core/naming/output_name.h"

#include "core/naming/path_bytes.h"
#include "core/naming/path_rules.h"

namespace tondoreel {

namespace {

// The video's path without trailing separators, so that its last component is its name.
std::filesystem::path without_trailing_separators(std::filesystem::path path) {
    while (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace

std::string output_file_name(const std::filesystem::path& video_path, ProfileType profile_type) {
    const std::string text = path_to_bytes(video_path);
    const std::string_view name = last_component(text, PathRules::native());
    const std::string_view stem = name.substr(0, name.size() - last_extension(name).size());
    return std::string(stem) + "_palette_" + ascii_lower(display_name(profile_type)) + ".png";
}

std::filesystem::path output_path_for(const std::filesystem::path& video_path,
                                      ProfileType profile_type,
                                      const std::optional<std::filesystem::path>& output_folder) {
    const std::filesystem::path folder =
        output_folder ? *output_folder : without_trailing_separators(video_path).parent_path();
    return folder / path_from_bytes(output_file_name(video_path, profile_type));
}

std::optional<std::filesystem::path> output_path_inside(
    const std::filesystem::path& video_path, ProfileType profile_type,
    const std::filesystem::path& output_folder) {
    const std::string text = path_to_bytes(video_path);
    const std::string_view name = last_component(text, PathRules::native());
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::filesystem::path file = path_from_bytes(output_file_name(video_path, profile_type));
    if (file.has_root_path() || file.has_parent_path()) {
        return std::nullopt;
    }
    return output_folder / file;
}

}  // namespace tondoreel
