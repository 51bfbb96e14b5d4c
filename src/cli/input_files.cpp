#include "input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <utility>

#include "batch/name_text.h"
#include "core/naming/video_extensions.h"

namespace tondoreel {

namespace fs = std::filesystem;

namespace {

QString system_text(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message().c_str());
}

bool by_name(const fs::path& a, const fs::path& b) {
    return path_to_bytes(last_component(a)) < path_to_bytes(last_component(b));
}

// Walks folders below the arguments, remembering each folder by device and inode so that a
// folder met twice (a bind mount of a folder above it) is listed once.
class FolderWalk {
public:
    FolderWalk(InputSet& inputs, const std::function<bool()>& stop)
        : _inputs(inputs), _stop(stop) {}

    // Adds the videos below `folder`; false when `folder` itself cannot be listed.
    bool descend(const fs::path& folder, const QString& text) {
        if (_stopped()) {
            return true;
        }
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 &&
            !_seen.insert({info.st_dev, info.st_ino}).second) {
            return true;
        }
        // A folder that lists its names but cannot be entered would fail each entry alike:
        // one line for the folder says it all.
        if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) {
            _inputs.problems.push_back({text, system_text({EACCES, std::generic_category()})});
            return false;
        }
        std::error_code error;
        std::vector<fs::path> items;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (_stopped()) {
                return true;
            }
            items.push_back(it->path());
        }
        if (error) {
            _inputs.problems.push_back({text, system_text(error)});
            return false;
        }
        std::sort(items.begin(), items.end(), by_name);
        for (const fs::path& item : items) {
            if (_stopped()) {
                return true;
            }
            _take(item);
        }
        return true;
    }

    int found() const { return _found; }

private:
    void _take(const fs::path& item) {
        std::error_code error;
        fs::file_status status = fs::symlink_status(item, error);
        if (error) {
            // Whatever lies below an entry we cannot even look at would be lost unseen.
            _inputs.problems.push_back({exact_text(item), system_text(error)});
            return;
        }
        if (fs::is_symlink(status)) {
            std::error_code ignored;
            status = fs::status(item, ignored);  // a dangling link is passed over
            if (fs::is_directory(status)) {
                return;  // not followed, as `find` does without -L
            }
        }
        if (fs::is_directory(status)) {
            descend(item, exact_text(item));
        } else if (fs::is_regular_file(status) && has_supported_extension(item)) {
            _inputs.videos.push_back({item, exact_text(item)});
            ++_found;
        }
    }

    bool _stopped() {
        if (!_inputs.interrupted && _stop && _stop()) {
            _inputs.interrupted = true;
        }
        return _inputs.interrupted;
    }

    InputSet& _inputs;
    const std::function<bool()>& _stop;
    std::set<std::pair<dev_t, ino_t>> _seen;
    int _found = 0;
};

// Whether a supported video lies anywhere below `folder`, in its sub-folders (links to folders
// not followed), looked for only so far: a folder of films sorted into folders wants -R, and
// a search through a whole disc to say so would cost more than the hint is worth.
bool videos_below(const fs::path& folder, const std::function<bool()>& stop) {
    constexpr int MAX_ENTRIES_LOOKED_AT = 20000;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (int looked = 0; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (++looked > MAX_ENTRIES_LOOKED_AT || (stop && stop())) {
            return false;
        }
        std::error_code ignored;
        if (it.depth() > 0 && it->is_regular_file(ignored) && has_supported_extension(it->path())) {
            return true;
        }
    }
    return false;
}

void add_folder(InputSet& inputs, const fs::path& folder, const QString& argument,
                const std::function<bool()>& stop) {
    try {
        const std::vector<fs::path> videos = videos_in_folder(folder);
        if (videos.empty()) {
            inputs.problems.push_back({argument, QString::fromLatin1(NO_VIDEOS_IN_FOLDER),
                                       videos_below(folder, stop)
                                           ? QString::fromLatin1(VIDEOS_IN_SUBFOLDERS_HINT)
                                           : QString()});
        }
        for (const fs::path& video : videos) {
            inputs.videos.push_back({video, exact_text(video)});
        }
    } catch (const fs::filesystem_error& e) {
        inputs.problems.push_back({argument, system_text(e.code())});
    }
}

}  // namespace

InputSet collect_inputs(const QStringList& arguments, bool recursive,
                        const std::function<bool()>& stop) {
    InputSet inputs;
    for (const QString& argument : arguments) {
        if (inputs.interrupted || (stop && stop())) {
            inputs.interrupted = true;
            break;
        }
        const fs::path path = exact_path(argument);
        std::error_code ignored;
        if (!fs::is_directory(path, ignored)) {
            inputs.videos.push_back({path, argument});
        } else if (!recursive) {
            add_folder(inputs, path, argument, stop);
        } else {
            FolderWalk walk(inputs, stop);
            if (walk.descend(path, argument) && walk.found() == 0 && !inputs.interrupted) {
                inputs.problems.push_back({argument, QString::fromLatin1(NO_VIDEOS_IN_FOLDER)});
            }
        }
    }
    return inputs;
}

std::vector<fs::path> videos_in_folder(const fs::path& folder) {
    std::vector<fs::path> videos;
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        std::error_code ignored;
        // Follows links: a link to a video counts, a dangling one and sub-folders do not.
        if (item.is_regular_file(ignored) && has_supported_extension(item.path())) {
            videos.push_back(item.path());
        }
    }
    std::sort(videos.begin(), videos.end(), by_name);
    return videos;
}

}  // namespace tondoreel
