#include "core/render/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace tondoreel {

namespace {

constexpr int TEMP_NAME_ATTEMPTS = 32;

// A name no other writer picks: random per process, counted per call. Short and independent of
// the target's name, so that a target name near the system's length limit still gets a temporary.
std::string fresh_temp_name() {
    static const std::uint64_t process_seed = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return (std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(now) ^
               (static_cast<std::uint64_t>(::getpid()) << 16);
    }();
    static std::atomic<std::uint64_t> counter{0};
    std::mt19937_64 mix(process_seed + counter.fetch_add(1));
    char name[64];
    std::snprintf(name, sizeof name, ".tondoreel-%016llx.tmp",
                  static_cast<unsigned long long>(mix()));
    return name;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
    const std::filesystem::path parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Best effort: makes the rename itself durable. A failure here does not undo a finished save.
void sync_folder(const std::filesystem::path& folder) {
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

}  // namespace

void throw_errno(int error_number, const std::filesystem::path& path) {
    throw std::system_error(error_number, std::generic_category(), path.string());
}

AtomicFile::AtomicFile(std::filesystem::path target) : _target(std::move(target)) {
    const std::filesystem::path folder = folder_of(_target);
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        _temp_path = folder / fresh_temp_name();
        _fd = ::open(_temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (_fd >= 0) {
            return;
        }
        if (errno != EEXIST) {
            throw_errno(errno, _target);
        }
    }
    throw_errno(EEXIST, _temp_path);
}

AtomicFile::~AtomicFile() {
    if (!_committed) {
        _discard();
    }
}

void AtomicFile::commit() {
    int error_number = 0;
    if (::fsync(_fd) != 0) {
        error_number = errno;
    }
    // close can report a delayed write error (e.g. on network folders); it closes the descriptor
    // whatever it returns.
    if (::close(_fd) != 0 && error_number == 0) {
        error_number = errno;
    }
    _fd = -1;
    if (error_number == 0 && ::rename(_temp_path.c_str(), _target.c_str()) != 0) {
        error_number = errno;
    }
    if (error_number != 0) {
        _discard();
        throw_errno(error_number, _target);
    }
    _committed = true;
    sync_folder(folder_of(_target));
}

void AtomicFile::_discard() noexcept {
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
    if (!_temp_path.empty()) {
        ::unlink(_temp_path.c_str());
        _temp_path.clear();
    }
}

}  // namespace tondoreel
