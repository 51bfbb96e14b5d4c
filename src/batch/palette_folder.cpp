#include "batch/palette_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "core/naming/path_bytes.h"

namespace tondoreel {

namespace fs = std::filesystem;

void make_folder_of(const fs::path& output) {
    std::vector<fs::path> missing;  // deepest first
    for (fs::path folder = output.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 || errno != ENOENT ||
            folder == folder.parent_path()) {
            break;
        }
        missing.push_back(folder);
    }
    std::reverse(missing.begin(), missing.end());  // made from the top down
    for (const fs::path& folder : missing) {
        const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
        struct stat above {};
        if (::stat(parent.c_str(), &above) != 0) {
            throw std::system_error(errno, std::generic_category(), path_to_bytes(parent));
        }
        const mode_t bits = above.st_mode & 0777;
        if (::mkdir(folder.c_str(), bits) != 0) {
            if (errno == EEXIST) {
                continue;  // another process made it meanwhile and sets its bits
            }
            throw std::system_error(errno, std::generic_category(), path_to_bytes(folder));
        }
        // mkdir applied the umask; the bits must not depend on who came first.
        if (::chmod(folder.c_str(), bits) != 0) {
            throw std::system_error(errno, std::generic_category(), path_to_bytes(folder));
        }
    }
}

}  // namespace tondoreel
