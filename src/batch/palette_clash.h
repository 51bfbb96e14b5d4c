#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace tondoreel {

// Palettes are named after their video's stem alone, so "clip.mp4" and "clip.mkv" side by
// side, or two videos of one name in different folders written to one output folder, map to
// the same palette. Within one run the first entry in queue order keeps that palette; a later
// one fails rather than silently replace it.

// For each palette path, the index of the first earlier entry whose palette is the same file
// (both paths made absolute and lexically normalised); none for an entry that comes first.
// An empty path takes nothing and clashes with nothing.
std::vector<std::optional<std::size_t>> earlier_palette_owners(
    const std::vector<std::filesystem::path>& palettes);

// Why an entry whose palette `palette` was already taken by `other_video` fails.
QString palette_clash_message(const QString& palette, const QString& other_video);

}  // namespace tondoreel
