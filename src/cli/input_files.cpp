#include "input_files.h"

#include <algorithm>
#include <system_error>

#include "batch/path_text.h"
#include "core/naming/video_extensions.h"

namespace tondoreel {

namespace fs = std::filesystem;

InputSet collect_inputs(const QStringList& arguments) {
    InputSet inputs;
    for (const QString& argument : arguments) {
        const fs::path path = path_from_text(argument);
        std::error_code ignored;
        if (!fs::is_directory(path, ignored)) {
            inputs.videos.push_back({path, argument});
            continue;
        }
        try {
            const std::vector<fs::path> videos = videos_in_folder(path);
            if (videos.empty()) {
                inputs.problems.push_back({argument, QString::fromLatin1(NO_VIDEOS_IN_FOLDER)});
            }
            for (const fs::path& video : videos) {
                inputs.videos.push_back({video, path_to_text(video)});
            }
        } catch (const fs::filesystem_error& e) {
            inputs.problems.push_back(
                {argument, QString::fromLocal8Bit(e.code().message().c_str())});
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
    std::sort(videos.begin(), videos.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    return videos;
}

}  // namespace tondoreel
