#pragma once

#include <filesystem>

namespace tondoreel {

// Creates the folders above `output`, a palette placed by whoever queued it (the command
// line's --keep-tree). A failure throws std::system_error naming the folder, read like a failed
// save ("FOLDER: Permission denied").
void make_folder_of(const std::filesystem::path& output);

}  // namespace tondoreel
