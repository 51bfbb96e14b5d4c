#pragma once

#include <QStringList>
#include <filesystem>
#include <functional>

#include "input_files.h"

namespace tondoreel {

// --keep-tree: each palette goes under -o at the place of its video below the argument it came
// from, so that two videos of one name in different folders never write the same palette.

// As collect_inputs, with each video's `palette_folder` set: for a video found in a folder
// argument, its folder below that argument; for a video named directly, tree_of_named_video.
InputSet collect_inputs_keeping_tree(const QStringList& arguments, bool recursive,
                                     const std::function<bool()>& stop = {});

// The folder part of a video's name as given, made relative the way an archiver does: the
// root of an absolute name and the ".." that climb out are dropped ("./a/b.mp4" and
// "/srv/a/b.mp4" give "a" and "srv/a").
std::filesystem::path tree_of_named_video(const std::filesystem::path& video);

// Where `video`, found by walking `folder`, lies below it: its folder part.
std::filesystem::path tree_below(const std::filesystem::path& folder,
                                 const std::filesystem::path& video);

}  // namespace tondoreel
