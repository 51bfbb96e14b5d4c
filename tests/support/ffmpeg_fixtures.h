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

// Rewrites the value of the first one-byte unsigned element with the two-byte `id` of a
// Matroska or WebM file (its Colour tags, as ffmpeg writes them, are such elements: 0x55BA
// TransferCharacteristics, 0x55BB Primaries, 0x55B1 MatrixCoefficients). Throws
// std::runtime_error when the file has no such element.
void patch_matroska_byte(const std::filesystem::path& path, std::uint16_t id, std::uint8_t value);

// Overwrites a stretch in the middle of the file (a twentieth of it, from two fifths on) with
// bytes that are no video, the same every time.
void damage_middle(const std::filesystem::path& path);

}  // namespace tondoreel::testing
