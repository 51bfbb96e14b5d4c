#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace tondoreel {

// One video to process: its path and the text that names it in messages and JSON.
struct InputVideo {
    std::filesystem::path path;
    QString text;
};

// A command-line argument that yields nothing to process, with the reason.
struct InputProblem {
    QString text;
    QString message;
};

struct InputSet {
    std::vector<InputVideo> videos;
    std::vector<InputProblem> problems;
};

inline constexpr char NO_VIDEOS_IN_FOLDER[] = "No supported video files in folder";

// Each argument in order: a folder stands for the regular files directly inside it whose
// extension is a supported video extension, sorted by name; anything else is taken as a video
// file as it stands (one that cannot be read fails later, like any other unreadable video).
InputSet collect_inputs(const QStringList& arguments);

// The supported videos directly inside `folder`, sorted by name. Throws
// std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<std::filesystem::path> videos_in_folder(const std::filesystem::path& folder);

}  // namespace tondoreel
