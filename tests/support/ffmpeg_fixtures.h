#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tondoreel::testing {

// Runs ffmpeg with `args`, quietly and without a shell. Returns false when it is not installed;
// throws std::runtime_error when it fails.
bool run_ffmpeg(const std::vector<std::string>& args);

// Rewrites the sample count of the single entry of the first 'stts' box of a QuickTime or MP4
// file: the container then claims `count` frames while its duration and its frames stay as they
// were. Throws std::runtime_error when the file has no such box.
void patch_mov_sample_count(const std::filesystem::path& path, std::uint32_t count);

// Overwrites a stretch in the middle of the file (a twentieth of it, from two fifths on) with
// bytes that are no video, the same every time.
void damage_middle(const std::filesystem::path& path);

}  // namespace tondoreel::testing
