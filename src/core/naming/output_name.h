#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/color/color_profile.h"

namespace tondoreel {

// "<stem>_palette_<profile in lower case>.png" for a video file.
std::string output_file_name(const std::filesystem::path& video_path, ProfileType profile_type);

// The palette's path: inside `output_folder` when given, else beside the video.
std::filesystem::path output_path_for(const std::filesystem::path& video_path,
                                      ProfileType profile_type,
                                      const std::optional<std::filesystem::path>& output_folder);

}  // namespace tondoreel
