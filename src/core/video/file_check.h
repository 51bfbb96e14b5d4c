#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tondoreel {

// Why `path` cannot be handed to a decoder, or an empty text when it can: the system's text
// for a path that does not resolve or cannot be read ("No such file or directory",
// "Permission denied"), and "not a regular file" for anything else that is not a plain file
// once symbolic links are followed. A decoder opening a FIFO waits for a writer forever, and
// one opening a device or a folder reads something that was never a video; neither is opened
// here either. Nothing of the file is read.
std::string file_check_failure(const std::filesystem::path& path);

// The absolute form of `path` when it passes that check, as a decoder is handed it; otherwise
// nothing, and `failure` says why (the check's text, or the system's for a path that has no
// absolute form).
std::optional<std::filesystem::path> decodable_path(const std::filesystem::path& path,
                                                    std::string& failure);

}  // namespace tondoreel
