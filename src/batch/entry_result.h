#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

#include "batch/wedge_colors.h"
#include "core/picture/color_reading.h"
#include "core/video/extraction_report.h"
#include "core/video/wedge_times.h"

namespace tondoreel {

// What the end of one entry knows, carried by the worker's `entry_finished`.
struct EntryResult {
    bool completed = false;  // the palette was made (or, without images, the colours)
    // The wedge colours, when the entry got that far.
    WedgeColors colors;
    // How much of its plan the extraction could read: present after every extraction that ran
    // to its end, absent for known colours and for a failure before or during the extraction.
    std::optional<ExtractionReport> report;
    // How the extraction's pictures became colours.
    ColorReading reading = ColorReading::plain;
    // The stretch the wedges spanned, when a time range was asked for; the picture inside the
    // bars, in the video's pixels, when they were looked for.
    std::optional<TimeSpan> range;
    std::optional<VideoRect> crop;
    // The running time each wedge covers, after an extraction; zero for known colours.
    WedgeTimes wedge_times;
    QString message;  // a failure's message, as `file_error` carried it
    // Why the failure happened, when it says more than its message ("No such file or
    // directory" for "Could not open video file"). Empty when it does not.
    QString reason;
};

}  // namespace tondoreel

Q_DECLARE_METATYPE(tondoreel::EntryResult)
