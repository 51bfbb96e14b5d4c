#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "batch/wedge_colors.h"
#include "core/color/color_profile.h"
#include "core/picture/color_reading.h"
#include "core/video/extraction_report.h"
#include "json_line_format.h"

namespace tondoreel {

// The lines of machine-readable output, one per video, in the format of json_line_format.h.

// The line of a video whose colours are known. Keys come in reading order: video, profile, seed
// (only when one was given), reading (only when the colours were not read plainly), output (null
// when no image was written), range (only when a time range was asked for: [start, end] in
// seconds) and crop (only when black bars were looked for: [x, y, width, height]); with a
// `report`, frames_planned, frames_read and empty_wedges (the
// wedges no frame could be read for, as a list of numbers, ascending); then colors as [r, g, b]
// lists.
QByteArray json_result_line(const QString& video, ProfileType profile,
                            const std::optional<QString>& output, const WedgeColors& colors,
                            const ExtractionReport* report = nullptr,
                            std::optional<std::uint64_t> seed = std::nullopt,
                            ColorReading reading = ColorReading::plain,
                            const std::optional<TimeSpan>& range = std::nullopt,
                            const std::optional<VideoRect>& crop = std::nullopt);

// {"video": ..., "profile": ..., "output": ..., "skipped": true} for a video whose palette
// was already there (--skip-existing).
QByteArray json_skipped_line(const QString& video, ProfileType profile, const QString& output);

// {"video": ..., "error": ...} for a video that failed.
QByteArray json_error_line(const QString& video, const QString& message);

}  // namespace tondoreel
