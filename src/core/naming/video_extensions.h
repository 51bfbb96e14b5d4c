#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "core/naming/path_rules.h"

namespace tondoreel {

// The video extensions taken from drops and folders, lower case, with their dot.
inline constexpr std::array<std::string_view, 8> SUPPORTED_EXTENSIONS = {
    ".mp4", ".avi", ".mkv", ".mov", ".wmv", ".flv", ".webm", ".m4v"};

// Whether the path's last extension, in any letter case, is a supported one.
bool has_supported_extension(const std::filesystem::path& path);

// Component-wise equality of two paths after lexical normalisation; letter case is
// ignored on Windows only. Nothing is resolved on disk.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The same two tests on path texts under explicit platform rules.
bool has_supported_extension(std::string_view path, PathRules rules);
bool same_path(std::string_view a, std::string_view b, PathRules rules);

}  // namespace tondoreel
