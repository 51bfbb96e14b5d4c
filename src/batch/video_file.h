#pragma once

#include <filesystem>
#include <string>

namespace tondoreel {

enum class FileStatus { PENDING, PROCESSING, COMPLETE, ERROR, CANCELLED };

// One entry of the queue.
struct VideoFile {
    std::filesystem::path path;
    FileStatus status = FileStatus::PENDING;
    std::string error_message;
    double progress = 0.0;
};

}  // namespace tondoreel
