#include "core/naming/path_bytes.h"

#include "core/naming/path_rules.h"

namespace tondoreel {

// Linux names are bytes, not necessarily valid UTF-8: they pass through untouched. Windows names
// are UTF-16 and go through UTF-8.
std::string path_to_bytes(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
#else
    return path.native();
#endif
}

std::filesystem::path path_from_bytes(const std::string& bytes) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return std::filesystem::path(bytes);
#endif
}

std::filesystem::path last_component(const std::filesystem::path& path) {
    return path_from_bytes(std::string(last_component(path_to_bytes(path), PathRules::native())));
}

std::filesystem::path folder_of_last_component(std::filesystem::path path) {
    while (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path.parent_path();
}

}  // namespace tondoreel
