#include "core/video/file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace tondoreel {

namespace {

const char* const NOT_A_REGULAR_FILE = "not a regular file";

// As much as the decoders' probe reads first.
constexpr std::size_t FIRST_BLOCK_BYTES = std::size_t{64} * 1024;

// The decoders' library opens every file behind one lock of the whole process (OpenCV's FFmpeg
// backend holds it across the whole opening). A file of a share that stopped answering would
// hold that lock for as long as its first read lasts, and every later video of the run, on any
// storage, would wait behind it. Its first block is read here instead, on the reading's own
// thread and behind no lock: a file that never answers blocks only its own reading, and one
// that does answer gives the decoder its first block from the cache. A share stops answering
// as a whole; a file that answers its first block and hangs later in its opening would still
// hold the lock, which nothing short of a separate process could avoid.
void touch_first_block(int fd) {
    std::array<char, FIRST_BLOCK_BYTES> block{};
    // What the read finds does not matter: a file that cannot be read fails in the decoder's
    // opening, with the message it always had.
    while (::pread(fd, block.data(), block.size(), 0) < 0 && errno == EINTR) {
    }
}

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
    if (regular) {
        touch_first_block(fd);
    }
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
