#include "core/naming/video_extensions.h"

#include <stdexcept>

namespace tondoreel {

bool has_supported_extension(const std::filesystem::path&) {
    throw std::logic_error("Naming not built yet");
}

bool same_path(const std::filesystem::path&, const std::filesystem::path&) {
    throw std::logic_error("Naming not built yet");
}

}  // namespace tondoreel
