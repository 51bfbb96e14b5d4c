#pragma once

#include <filesystem>
#include <string>

namespace tondoreel {

// The core's pair of path conversions, for code that works on paths as bytes (names, rules,
// file formats): a path's bytes are its native name unchanged on Linux, whatever they are, and
// UTF-8 on Windows. The programs turn names into text through batch/name_text.h, which builds
// on these.
std::string path_to_bytes(const std::filesystem::path& path);
std::filesystem::path path_from_bytes(const std::string& bytes);

// The last component of a path, trailing separators ignored: "/v/Movie.mp4" and "/v/Trip.mov/"
// give "Movie.mp4" and "Trip.mov"; a root or an empty path gives an empty path.
std::filesystem::path last_component(const std::filesystem::path& path);

// The folder that holds that last component, trailing separators ignored likewise:
// "/v/Trip.mov/" gives "/v"; a bare name gives an empty path.
std::filesystem::path folder_of_last_component(std::filesystem::path path);

}  // namespace tondoreel
