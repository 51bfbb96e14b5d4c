#pragma once

#include <filesystem>
#include <system_error>

namespace tondoreel {

// The system calls through which a save creates, flushes and renames its files. They are few
// and their failures (EIO from fsync, a refused rename, a folder that takes no new file) are
// rare in real life but decide whether an earlier palette survives; a test hands a save other
// calls to provoke each failure on purpose. Each returns the system's error, or no error.
struct SaveSystemCalls {
    // open(2) (_wopen on Windows) with the given flags and mode; `fd` receives the descriptor.
    std::error_code (*open)(const std::filesystem::path& path, int flags, int mode, int& fd);
    // fsync(2) (FlushFileBuffers on Windows): the file's data, or a folder's entries, on disc.
    std::error_code (*sync)(int fd);
    // Puts `from` in place of `to` in one step, replacing any file of that name.
    std::error_code (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
};

// The system's own calls: what every save uses unless it is given others.
const SaveSystemCalls& system_save_calls();

}  // namespace tondoreel
