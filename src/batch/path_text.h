#pragma once

#include <QString>
#include <filesystem>

namespace tondoreel {

// The Qt code's pair of path conversions, for every front end: a path as display text, for
// widgets, events and messages, and back. The core keeps paths as bytes (core/naming/path_bytes.h).

// A path as text for display and events, in the system's native form (backslashes on
// Windows). File names that are not valid in the system's encoding never throw; their
// undecodable bytes show as replacement characters.
QString path_to_text(const std::filesystem::path& path);

// The path that a text names, encoded the way the system's file functions expect; a text
// made by path_to_text gives back the same path.
std::filesystem::path path_from_text(const QString& text);

// The display text of a path's last component, trailing separators ignored: "Movie.mp4" for
// "/v/Movie.mp4", "Trip.mov" for "/v/Trip.mov/", empty for a root.
QString file_name_text(const std::filesystem::path& path);

}  // namespace tondoreel
