#include "batch/palette_folder.h"

#include <system_error>

namespace tondoreel {

void make_folder_of(const std::filesystem::path& output) {
    const std::filesystem::path folder = output.parent_path();
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw std::system_error(error, folder.string());
    }
}

}  // namespace tondoreel
