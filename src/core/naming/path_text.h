#pragma once

// Old names of the conversions in path_bytes.h, kept only for code written against them; new
// code uses path_to_bytes and path_from_bytes.
#include "core/naming/path_bytes.h"

namespace tondoreel {

inline std::string path_text(const std::filesystem::path& path) {
    return path_to_bytes(path);
}

inline std::filesystem::path path_from_text(const std::string& text) {
    return path_from_bytes(text);
}

}  // namespace tondoreel
