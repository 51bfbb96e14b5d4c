#pragma once

#include <QString>
#include <filesystem>

namespace tondoreel {

// Conversions between Qt's texts and file-system paths that keep every name intact,
// whatever the platform's native encoding.
std::filesystem::path to_path(const QString& text);
QString to_qstring(const std::filesystem::path& path);

// The last component of a path, a trailing separator not counting: "/v/Movie.mp4" and
// "/v/Trip.mov/" give "Movie.mp4" and "Trip.mov"; a root gives an empty text.
QString file_name_of(const std::filesystem::path& path);

}  // namespace tondoreel
