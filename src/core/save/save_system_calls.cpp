#include "core/render/save_system_calls.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

namespace tondoreel {

namespace {

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

std::error_code open_file(const std::filesystem::path& path, int flags, int mode, int& fd) {
#ifdef _WIN32
    fd = ::_wopen(path.c_str(), flags, mode);
#else
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
#endif
    return fd < 0 ? last_errno() : std::error_code();
}

std::error_code sync_file(int fd) {
#ifdef _WIN32
    // _commit is FlushFileBuffers on the descriptor's handle.
    return ::_commit(fd) != 0 ? last_errno() : std::error_code();
#else
    return ::fsync(fd) != 0 ? last_errno() : std::error_code();
#endif
}

std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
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
#else
    return ::rename(from.c_str(), to.c_str()) != 0 ? last_errno() : std::error_code();
#endif
}

constexpr SaveSystemCalls SYSTEM_CALLS{open_file, sync_file, rename_file};

const SaveSystemCalls* current_calls = &SYSTEM_CALLS;

}  // namespace

const SaveSystemCalls& system_save_calls() {
    return SYSTEM_CALLS;
}

const SaveSystemCalls& save_calls() {
    return *current_calls;
}

ScopedSaveCalls::ScopedSaveCalls(const SaveSystemCalls& calls) : _previous(current_calls) {
    current_calls = &calls;
}

ScopedSaveCalls::~ScopedSaveCalls() {
    current_calls = _previous;
}

}  // namespace tondoreel
