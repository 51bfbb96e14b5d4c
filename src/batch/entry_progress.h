#pragma once

namespace tondoreel {

// How far one entry has come, as `file_progress` reports it in percent. The extraction fills
// the first 80 in proportion to its own progress; then come three fixed steps.
inline constexpr double EXTRACTION_SHARE_PERCENT = 80.0;
inline constexpr double COLORS_KNOWN_PERCENT = 85.0;
inline constexpr double IMAGE_PAINTED_PERCENT = 95.0;
inline constexpr double FILE_WRITTEN_PERCENT = 100.0;

// The entry's percent when the extraction reports `current` of `total`.
inline constexpr double extraction_percent(int current, int total) {
    return static_cast<double>(current) / static_cast<double>(total) * EXTRACTION_SHARE_PERCENT;
}

}  // namespace tondoreel
