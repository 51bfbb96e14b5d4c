#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tondoreel {

// A file system, as the run counts the videos it gave up on: a network share that stopped
// answering hangs every file on it, whatever folder the file is in, so the run gives up on a
// share, not on a folder (processing_worker.h).
struct FileShare {
    std::uint64_t device = 0;           // the st_dev of its files
    std::filesystem::path mount_point;  // where it is mounted, for the messages
};

// Shares by their device, with their mount points.
using GivenUpShares = std::map<std::uint64_t, std::filesystem::path>;

// The process's mount table (/proc/self/mountinfo), in its order; mounted later means listed
// later. Empty where there is none. Reading it touches no share.
std::vector<FileShare> read_mount_table();

// The mount table's lines in /proc/self/mountinfo's format; a line that is not one is left out.
std::vector<FileShare> parse_mount_table(std::string_view text);

// The share the mount table puts `folder` on, from its path alone: the mount whose mount point
// is the longest leading part of the absolute, lexically normal path (the last mounted of
// those, which hides the others). Touches no file, so it never hangs on a share that stopped
// answering, but cannot see a symbolic link to another share. Nothing when no mount leads it.
std::optional<FileShare> share_named_by(const std::filesystem::path& folder,
                                        const std::vector<FileShare>& mounts);

// The device `path` really is on, through any symbolic link, as the file system says: may hang
// as long as a share that stopped answering does. Nothing when `path` cannot be reached.
std::optional<std::uint64_t> device_of(const std::filesystem::path& path);

// Where the share of `device` is mounted: of its mounts, the one the mount table puts `folder`
// on, else the first listed; `folder` itself when the table lists none.
std::filesystem::path mount_point_of(std::uint64_t device, const std::filesystem::path& folder,
                                     const std::vector<FileShare>& mounts);

}  // namespace tondoreel
