#pragma once

#include <QString>
#include <filesystem>

namespace tondoreel {

// A path as text for display and events, in the system's native form (backslashes on
// Windows). File names that are not valid in the system's encoding never throw; their
// undecodable bytes show as replacement characters.
QString path_to_text(const std::filesystem::path& path);

// The path that a text names, encoded the way the system's file functions expect.
std::filesystem::path path_from_text(const QString& text);

}  // namespace tondoreel
