#include "input_tree.h"

#include <system_error>

#include "batch/name_text.h"

namespace tondoreel {

namespace fs = std::filesystem;

fs::path tree_of_named_video(const fs::path& video) {
    fs::path name = video.lexically_normal();
    if (name.is_absolute()) {
        name = name.relative_path();
    }
    fs::path kept;
    bool climbing = true;
    for (const fs::path& part : name.parent_path()) {
        if (climbing && (part == ".." || part == "." || part.empty())) {
            continue;
        }
        climbing = false;
        kept /= part;
    }
    return kept;
}

fs::path tree_below(const fs::path& folder, const fs::path& video) {
    // The walk names what it finds as `folder / name / ...`, so the folder's own spelling is
    // the start of every path below it; only the rest is the video's place in the tree.
    const std::string& top = folder.native();
    const std::string& path = video.native();
    if (!top.empty() && path.size() > top.size() && path.compare(0, top.size(), top) == 0) {
        std::string rest = path.substr(top.size());
        const std::size_t start = rest.find_first_not_of('/');
        if (top.back() == '/' || (start != std::string::npos && start > 0)) {
            rest.erase(0, start);
            return tree_of_named_video(rest);
        }
    }
    return tree_of_named_video(video.lexically_relative(folder));
}

InputSet collect_inputs_keeping_tree(const QStringList& arguments, bool recursive,
                                     const std::function<bool()>& stop) {
    // One argument at a time gives the same videos, in the same order, as all of them at
    // once, and tells which argument each video came from.
    InputSet all;
    for (const QString& argument : arguments) {
        InputSet one = collect_inputs(QStringList{argument}, recursive, stop);
        if (one.interrupted) {
            all.interrupted = true;
            return all;
        }
        const fs::path given = exact_path(argument);
        std::error_code ignored;
        const bool folder = fs::is_directory(given, ignored);
        for (InputVideo& video : one.videos) {
            video.palette_folder =
                folder ? tree_below(given, video.path) : tree_of_named_video(video.path);
            all.videos.push_back(std::move(video));
        }
        for (InputProblem& problem : one.problems) {
            all.problems.push_back(std::move(problem));
        }
    }
    return all;
}

}  // namespace tondoreel
