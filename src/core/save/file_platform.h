#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

// Everything a save does that differs between systems, behind one set of functions: this
// header's source is the only file of the save with code for Windows beside code for POSIX
// systems. Every function returns the system's error, or no error.
namespace tondoreel::file_platform {

// The flags open_file takes for each use a save has.
struct OpenFlags {
    int create;     // a new file for writing, which must not be there yet
    int overwrite;  // an existing file, to be written over from its start
    int new_file_mode;
    // A folder, opened to flush its entries; absent where a replace is flushed by itself.
    std::optional<int> folder;
    // An unnamed file in a folder, named only later by link_unnamed; absent where the system
    // has no unnamed files.
    std::optional<int> unnamed;
};
const OpenFlags& open_flags();

// open(2) (_wopen on Windows); `fd` receives the descriptor.
std::error_code open_file(const std::filesystem::path& path, int flags, int mode, int& fd);
// fsync(2) (FlushFileBuffers on Windows): the file's data, or a folder's entries, on disc.
std::error_code sync_file(int fd);
// Puts `from` in place of `to` in one step, replacing any file of that name; a folder in the
// way fails.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Closes the descriptor whatever happens; the error is one the system reported late (a delayed
// write error on a network folder, say).
std::error_code close_file(int fd);

// One call of the system's write: the number of bytes taken, or -1 with errno set.
long long write_some(int fd, const std::uint8_t* data, std::size_t length);
std::error_code rewind_file(int fd);
std::error_code truncate_file(int fd, std::size_t length);

// The permission bits of a regular file, to give the file that replaces it; absent where the
// replace carries them over by itself (Windows) or the path is no regular file.
std::optional<unsigned> permission_bits(const std::filesystem::path& path);
std::error_code set_permission_bits(int fd, unsigned bits);

// Whether the save may follow the symbolic link `link` in `folder`: the kernel's
// protected-symlinks rule, which the kernel cannot apply here since the save follows the links
// itself (to replace the file, not the link). In a folder that is sticky and writable by
// everyone, a link is followed only when it belongs to this user or to the folder's owner;
// without that, a link another user planted in such a folder would have the save replace
// whatever file of ours it names.
std::error_code may_follow(const std::filesystem::path& link, const std::filesystem::path& folder);

// Gives the unnamed file behind `fd` the name `name`; fails where the system has no unnamed
// files.
std::error_code link_unnamed(int fd, const std::filesystem::path& name);

}  // namespace tondoreel::file_platform
