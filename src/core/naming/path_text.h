#pragma once

#include <filesystem>
#include <string>

namespace tondoreel {

// A path as text: UTF-8 on Windows, its bytes unchanged elsewhere; and back.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(const std::string& text);

}  // namespace tondoreel
