#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/color/color_profile.h"
#include "core/naming/palette_form.h"

namespace tondoreel {

// "<stem>_palette_<profile in lower case>.png" for a video file's disc; a strip's name adds
// "_strip" before the extension, and an SVG drawing ends in ".svg" (palette_form.h).
std::string output_file_name(const std::filesystem::path& video_path, ProfileType profile_type,
                             PaletteForm form = {});

// The palette's path: inside `output_folder` when given, else beside the video.
std::filesystem::path output_path_for(const std::filesystem::path& video_path,
                                      ProfileType profile_type,
                                      const std::optional<std::filesystem::path>& output_folder,
                                      PaletteForm form = {});

// The palette's path for a video whose name comes from data rather than from the user (the
// colour lines of another run, maybe of another machine): directly inside `output_folder` (an
// empty path: the working folder), named as output_file_name() names it, so that no name can
// place a palette anywhere else. Empty when the video's last component names no file that
// could be there: empty (a root), ".", "..", one holding a NUL, or one the system reads as a
// drive of its own (Windows' "C:x.mp4").
std::optional<std::filesystem::path> output_path_inside(const std::filesystem::path& video_path,
                                                        ProfileType profile_type,
                                                        const std::filesystem::path& output_folder,
                                                        PaletteForm form = {});

}  // namespace tondoreel
