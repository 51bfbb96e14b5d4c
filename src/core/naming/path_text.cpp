#include "core/naming/path_text.h"

namespace tondoreel {

// Linux names are bytes, not necessarily valid UTF-8: they pass through untouched. Windows names
// are UTF-16 and go through UTF-8.
std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
#else
    return path.native();
#endif
}

std::filesystem::path path_from_text(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

}  // namespace tondoreel
