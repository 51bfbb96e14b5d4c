#pragma once

#include <filesystem>
#include <optional>

namespace tondoreel::testing {

// Renders every frame of `clip` (one frame a second) as a player shows it on an SDR BT.709
// display: mpv with its own GPU renderer on Mesa's software OpenGL under a virtual X display
// (xvfb-run), tone-mapping statically with BT.2390 (no peak detection, no dithering), its
// window's screenshots coded into a lossless SDR video (BT.601 matrix, 4:4:4) whose plain
// palette is the player's palette. Returns the video's path in `folder`, or nothing when mpv or
// xvfb-run is not installed.
std::optional<std::filesystem::path> player_rendering(const std::filesystem::path& clip,
                                                      const std::filesystem::path& folder,
                                                      int width, int height);

}  // namespace tondoreel::testing
