#include "core/video/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tondoreel {

namespace {

const char* const NOT_A_REGULAR_FILE = "not a regular file";

std::string system_text(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::string file_check_failure(const std::filesystem::path& path) {
    // Looked at before anything is opened: opening some devices already does something.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return system_text(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return NOT_A_REGULAR_FILE;
    }
    // Opening tells whether it may be read. Without blocking, and the opened file is looked at
    // again, in case the name was pointed at something else in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return system_text(errno);
    }
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular ? std::string() : NOT_A_REGULAR_FILE;
}

std::optional<std::filesystem::path> decodable_path(const std::filesystem::path& path,
                                                    std::string& failure) {
    failure = file_check_failure(path);
    if (!failure.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        failure = error.message();
        return std::nullopt;
    }
    return absolute;
}

}  // namespace tondoreel
