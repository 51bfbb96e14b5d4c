#pragma once

#include <filesystem>

namespace tondoreel {

// Creates the folders above `output`, a palette placed by whoever queued it (the command
// line's --keep-tree). Each new folder takes the permission bits of the folder it is made in,
// whatever the umask: when several logins share an output folder (an archive spread over
// machines), a folder one of them creates stays open to the others. A failure throws
// std::system_error naming the folder, read like a failed save ("FOLDER: Permission denied").
void make_folder_of(const std::filesystem::path& output);

}  // namespace tondoreel
