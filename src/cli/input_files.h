#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <vector>

namespace tondoreel {

// One video to process: its path and the text that names it in messages and JSON (every
// byte of the name kept, see batch/name_text.h).
struct InputVideo {
    std::filesystem::path path;
    QString text;
    // With --keep-tree, the folder under -o that takes its palette (see input_tree.h).
    std::filesystem::path palette_folder{};
};

// A command-line argument, or a folder below one, that yields nothing to process, and why.
struct InputProblem {
    QString text;
    QString message;
    // What to do about it, when there is something to do: a line of its own after the failure.
    QString hint{};
};

struct InputSet {
    std::vector<InputVideo> videos;
    std::vector<InputProblem> problems;
    bool interrupted = false;  // the walk was stopped before it was over
};

inline constexpr char NO_VIDEOS_IN_FOLDER[] = "No supported video files in folder";
// Said after NO_VIDEOS_IN_FOLDER when the videos are in the folder's sub-folders.
inline constexpr char VIDEOS_IN_SUBFOLDERS_HINT[] =
    "its sub-folders hold videos: add -R (--recursive) to process them";

// Each argument in order: a folder stands for the regular files directly inside it whose
// extension is a supported video extension, sorted by name; anything else is taken as a video
// file as it stands (one that cannot be read fails later, like any other unreadable video).
// With `recursive`, a folder's sub-folders are descended too, each at its place in the name
// order. Below the named folders a symbolic link to a folder is not followed (a link to a video
// still counts), so that a link to "/" or back up the tree does not walk the whole system. A
// sub-folder or entry that cannot be entered, listed or looked at (no permission, a path too
// long for the system) becomes a problem of its own while the rest goes on. `stop`, asked
// before each folder and entry, ends the walk at once when it answers true.
InputSet collect_inputs(const QStringList& arguments, bool recursive = false,
                        const std::function<bool()>& stop = {});

// The supported videos directly inside `folder`, sorted by name. Throws
// std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<std::filesystem::path> videos_in_folder(const std::filesystem::path& folder);

}  // namespace tondoreel
