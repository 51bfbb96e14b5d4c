#pragma once

#include <filesystem>

namespace tondoreel {

// A file written in full under a temporary name in the target's own folder and then renamed over
// the target, so that readers, and any earlier file of that name, never see a half-written one.
// Until commit() succeeds the target is untouched; the temporary file is removed on every way out.
class AtomicFile {
public:
    // Creates the temporary file (a fresh, exclusive name). The folder is never created: a
    // missing folder throws std::system_error with the system's message and the target path.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Open descriptor of the temporary file, for writing.
    int fd() const { return _fd; }
    const std::filesystem::path& target() const { return _target; }
    const std::filesystem::path& temp_path() const { return _temp_path; }

    // Flushes the data to the disc and renames the temporary file over the target, replacing
    // it. Throws std::system_error (the temporary file is then removed).
    void commit();

private:
    void _discard() noexcept;

    std::filesystem::path _target;
    std::filesystem::path _temp_path;
    int _fd = -1;
    bool _committed = false;
};

// The error for a failed system call on `path`: std::system_error with errno's code, whose
// message reads "<path>: <system text>".
[[noreturn]] void throw_errno(int error_number, const std::filesystem::path& path);

}  // namespace tondoreel
