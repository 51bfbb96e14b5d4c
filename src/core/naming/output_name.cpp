#include "core/naming/output_name.h"

#include <stdexcept>

namespace tondoreel {

std::string output_file_name(const std::filesystem::path&, ProfileType) {
    throw std::logic_error("Naming not built yet");
}

std::filesystem::path output_path_for(const std::filesystem::path&, ProfileType,
                                      const std::optional<std::filesystem::path>&) {
    throw std::logic_error("Naming not built yet");
}

}  // namespace tondoreel
