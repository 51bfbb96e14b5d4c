#include "core/save/file_platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tondoreel::file_platform {

namespace {

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

}  // namespace

#ifdef _WIN32

const OpenFlags& open_flags() {
    // MOVEFILE_WRITE_THROUGH waits for the folder's entry: no folder is flushed on its own.
    static const OpenFlags flags{_O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                 _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE,
                                 std::nullopt, std::nullopt};
    return flags;
}

std::error_code open_file(const std::filesystem::path& path, int flags, int mode, int& fd) {
    fd = ::_wopen(path.c_str(), flags, mode);
    return fd < 0 ? last_errno() : std::error_code();
}

std::error_code sync_file(int fd) {
    // _commit is FlushFileBuffers on the descriptor's handle.
    return ::_commit(fd) != 0 ? last_errno() : std::error_code();
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A folder in the way must stay and fail the save, as rename() does elsewhere; not every
    // implementation of ReplaceFileW refuses one (Wine's moves it aside).
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    // ReplaceFileW keeps the replaced file's attributes and security; it needs a file to
    // replace. Otherwise (or where the file system cannot replace) the plain move does, written
    // through to the disc before it returns.
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr)) {
        return {};
    }
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

std::error_code close_file(int fd) {
    return ::_close(fd) != 0 ? last_errno() : std::error_code();
}

long long write_some(int fd, const std::uint8_t* data, std::size_t length) {
    // The C runtime's _write takes an unsigned int count; large writes go in pieces.
    const auto piece = static_cast<unsigned int>(std::min<std::size_t>(length, 1u << 30));
    return ::_write(fd, data, piece);
}

std::error_code rewind_file(int fd) {
    return ::_lseeki64(fd, 0, SEEK_SET) < 0 ? last_errno() : std::error_code();
}

std::error_code truncate_file(int fd, std::size_t length) {
    const errno_t error = ::_chsize_s(fd, static_cast<long long>(length));
    return {error, std::generic_category()};
}

// ReplaceFileW carries the replaced file's attributes over by itself.
std::optional<unsigned> permission_bits(const std::filesystem::path&) {
    return std::nullopt;
}

std::error_code set_permission_bits(int, unsigned) {
    return {};
}

// Windows has neither sticky folders nor link owners of that kind.
std::error_code may_follow(const std::filesystem::path&, const std::filesystem::path&) {
    return {};
}

std::error_code link_unnamed(int, const std::filesystem::path&) {
    return std::make_error_code(std::errc::operation_not_supported);
}

#else

const OpenFlags& open_flags() {
    static const OpenFlags flags{O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, O_WRONLY | O_CLOEXEC,
                                 0666, O_RDONLY | O_DIRECTORY | O_CLOEXEC,
#ifdef O_TMPFILE  // Linux
                                 O_TMPFILE | O_WRONLY | O_CLOEXEC
#else
                                 std::nullopt
#endif
    };
    return flags;
}

std::error_code open_file(const std::filesystem::path& path, int flags, int mode, int& fd) {
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? last_errno() : std::error_code();
}

std::error_code sync_file(int fd) {
    return ::fsync(fd) != 0 ? last_errno() : std::error_code();
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) != 0 ? last_errno() : std::error_code();
}

std::error_code close_file(int fd) {
    return ::close(fd) != 0 ? last_errno() : std::error_code();
}

long long write_some(int fd, const std::uint8_t* data, std::size_t length) {
    return ::write(fd, data, length);
}

std::error_code rewind_file(int fd) {
    return ::lseek(fd, 0, SEEK_SET) < 0 ? last_errno() : std::error_code();
}

std::error_code truncate_file(int fd, std::size_t length) {
    return ::ftruncate(fd, static_cast<off_t>(length)) != 0 ? last_errno() : std::error_code();
}

std::optional<unsigned> permission_bits(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<unsigned>(status.st_mode & 07777);
}

std::error_code set_permission_bits(int fd, unsigned bits) {
    return ::fchmod(fd, static_cast<mode_t>(bits)) != 0 ? last_errno() : std::error_code();
}

std::error_code may_follow(const std::filesystem::path& link, const std::filesystem::path& folder) {
    struct stat link_status {};
    struct stat folder_status {};
    if (::lstat(link.c_str(), &link_status) != 0 || ::stat(folder.c_str(), &folder_status) != 0) {
        return last_errno();
    }
    constexpr mode_t SHARED = S_ISVTX | S_IWOTH;
    if ((folder_status.st_mode & SHARED) != SHARED || link_status.st_uid == ::geteuid() ||
        link_status.st_uid == folder_status.st_uid) {
        return {};
    }
    return std::make_error_code(std::errc::permission_denied);
}

std::error_code link_unnamed([[maybe_unused]] int fd,
                             [[maybe_unused]] const std::filesystem::path& name) {
#ifdef O_TMPFILE
    // Through /proc the link needs no privilege; without /proc, AT_EMPTY_PATH does the same
    // where the process may use it.
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return {};
    }
    return last_errno();
#else
    return std::make_error_code(std::errc::operation_not_supported);
#endif
}

#endif

}  // namespace tondoreel::file_platform
