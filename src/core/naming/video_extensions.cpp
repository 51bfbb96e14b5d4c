/*
 * Tests whether a path has a supported video extension and whether two paths are equal, with the
 * std::filesystem overloads passing bytes and the native rules to the text overloads.
 */
#include "core/naming/video_extensions.h"

#include <algorithm>

#include "core/naming/path_bytes.h"

namespace tondoreel {

bool has_supported_extension(const std::filesystem::path& path) {
    return has_supported_extension(path_to_bytes(path), PathRules::native());
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return same_path(path_to_bytes(a), path_to_bytes(b), PathRules::native());
}

bool has_supported_extension(std::string_view path, PathRules rules) {
    // Only the last component counts: "/clips.mp4/notes" yields an empty extension, which matches
    // no entry.
    const std::string extension = ascii_lower(last_extension(last_component(path, rules)));
    return std::find(SUPPORTED_EXTENSIONS.begin(), SUPPORTED_EXTENSIONS.end(), extension) !=
           SUPPORTED_EXTENSIONS.end();
}

bool same_path(std::string_view a, std::string_view b, PathRules rules) {
    return normalized_components(a, rules) == normalized_components(b, rules);
}

}  // namespace tondoreel
