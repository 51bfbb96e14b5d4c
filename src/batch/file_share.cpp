/*
 * Finds which mounted file system a path belongs to, in two ways: by matching the path's text
 * against mount points parsed from /proc/self/mountinfo, or by asking the file system through
 * stat. Both give device numbers in the same encoding, which lets mount_point_of check the textual
 * answer against a device it was handed. The parsed table is passed in by the caller, and its
 * order matters because ties go to the later entry.
 */
#include "batch/file_share.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tondoreel {

namespace {

// Cuts the next field off the front of `line`, so successive calls walk along the columns. A line
// that has run out gives empty fields, which the parser's checks then reject.
std::string_view next_field(std::string_view& line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// The table writes a space, a tab, a line's end and a backslash of a path as \ and three
// octal digits.
std::string unescaped(std::string_view field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        // The bound keeps all three digits inside the field; a backslash without them is kept as
        // it is.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

std::optional<std::uint64_t> device_number(std::string_view field) {
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    unsigned major_number = 0;
    unsigned minor_number = 0;
    const char* const end = field.data() + field.size();
    const auto major_read = std::from_chars(field.data(), field.data() + colon, major_number);
    const auto minor_read = std::from_chars(field.data() + colon + 1, end, minor_number);
    // Each number must fill its whole side of the colon, so "8:1" is read but "8:1x" is refused.
    if (major_read.ec != std::errc() || major_read.ptr != field.data() + colon ||
        minor_read.ec != std::errc() || minor_read.ptr != end) {
        return std::nullopt;
    }
    // Packed as st_dev is, so the result compares directly with what device_of returns.
    return makedev(major_number, minor_number);
}

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
    std::error_code unknown;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, unknown);
    // Resolves ".." by text alone: "/v/../w" becomes "/w" without looking at the disk.
    return (unknown ? folder : absolute).lexically_normal();
}

// How many components of `path` the mount point leads, or -1 when it leads none of it.
int leading_components(const std::filesystem::path& mount_point,
                       const std::filesystem::path& path) {
    // Whole components are compared, so "/mnt/a" does not lead "/mnt/ab". "/mnt/nas" leads
    // "/mnt/nas/films" with 3, counting the root, and "/" leads any absolute path with 1.
    int components = 0;
    auto at = path.begin();
    for (const std::filesystem::path& part : mount_point.lexically_normal()) {
        if (part.empty()) {
            continue;  // a mount point's own trailing separator
        }
        if (at == path.end() || *at != part) {
            return -1;
        }
        ++at;
        ++components;
    }
    return components;
}

}  // namespace

std::vector<FileShare> parse_mount_table(std::string_view text) {
    std::vector<FileShare> mounts;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The last line may have no newline; the limit then stops the removal at the end of the
        // text.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Mount ID, parent ID, major:minor, the mounted folder of its file system, mount point.
        next_field(line);
        // Unused columns must still be taken, since each call moves `line` on to the next one.
        next_field(line);
        const std::optional<std::uint64_t> device = device_number(next_field(line));
        next_field(line);
        const std::string_view mount_point = next_field(line);
        if (device && !mount_point.empty() && mount_point.front() == '/') {
            mounts.push_back({*device, unescaped(mount_point)});
        }
    }
    return mounts;
}

std::vector<FileShare> read_mount_table() {
    std::ifstream table("/proc/self/mountinfo");
    const std::string text((std::istreambuf_iterator<char>(table)),
                           std::istreambuf_iterator<char>());
    return parse_mount_table(text);
}

std::optional<FileShare> share_named_by(const std::filesystem::path& folder,
                                        const std::vector<FileShare>& mounts) {
    const std::filesystem::path path = absolute_folder(folder);
    const FileShare* best = nullptr;
    int best_components = -1;
    for (const FileShare& mount : mounts) {
        const int components = leading_components(mount.mount_point, path);
        // Equality counts too, so of two mounts on the same point the later one wins.
        if (components >= 0 && components >= best_components) {
            best = &mount;
            best_components = components;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return *best;
}

std::optional<std::uint64_t> device_of(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_dev);
}

std::filesystem::path mount_point_of(std::uint64_t device, const std::filesystem::path& folder,
                                     const std::vector<FileShare>& mounts) {
    // A symbolic link can make the path's text name another share, so its answer counts only when
    // the devices agree.
    if (const std::optional<FileShare> named = share_named_by(folder, mounts);
        named && named->device == device) {
        return named->mount_point;
    }
    const auto first = std::find_if(mounts.begin(), mounts.end(), [device](const FileShare& mount) {
        return mount.device == device;
    });
    return first != mounts.end() ? first->mount_point : absolute_folder(folder);
}

}  // namespace tondoreel
