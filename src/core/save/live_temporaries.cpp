/*
 * Keeps one process-wide list of paths behind one mutex, which adding, dropping and removing each
 * hold throughout.
 */
#include "core/save/live_temporaries.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

namespace tondoreel {

namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::filesystem::path>& registry() {
    static std::vector<std::filesystem::path> paths;
    return paths;
}

}  // namespace

void add_live_temporary(const std::filesystem::path& path) {
    const std::lock_guard lock(registry_mutex());
    registry().push_back(path);
}

void drop_live_temporary(const std::filesystem::path& path) {
    const std::lock_guard lock(registry_mutex());
    auto& paths = registry();
    // Erases a single match, so a path added twice stays listed once; an unlisted path changes
    // nothing.
    const auto found = std::find(paths.begin(), paths.end(), path);
    if (found != paths.end()) {
        paths.erase(found);
    }
}

void remove_live_temporaries() noexcept {
    const std::lock_guard lock(registry_mutex());
    for (const std::filesystem::path& path : registry()) {
        // With an error_code, a file that cannot be removed doesn't throw, which would end this
        // noexcept function before the remaining paths.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    registry().clear();
}

}  // namespace tondoreel
