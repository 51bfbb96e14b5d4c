#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/color/rgb_color.h"
#include "core/picture/color_reading.h"
#include "core/video/picture_crop.h"
#include "core/video/time_range.h"
#include "core/video/wedge_times.h"

namespace tondoreel {

// How much of its plan an extraction could read. Failed reads stay silent while a video is
// scanned (a wedge with no frame is painted black); this is how a front end learns of them.
struct ExtractionReport {
    std::int64_t frames_planned = 0;  // read attempts the sampling plan called for
    std::int64_t frames_read = 0;     // attempts that delivered a frame
    std::vector<int> empty_wedges;    // wedges left without a single frame, ascending

    bool all_frames_read() const { return frames_read == frames_planned; }
};

// The colours of one extraction together with its report. `colors` is empty when the
// extraction stopped because of a cancel.
struct Extraction {
    std::vector<RgbColor> colors;
    ExtractionReport report;
    ColorReading reading = ColorReading::plain;  // how the decoded pictures became colours
    // The stretch the wedges spanned, when a time range was asked for.
    std::optional<TimeSpan> range;
    // The picture inside the black bars, in the video's pixels, when they were looked for (the
    // whole frame when there were none).
    std::optional<VideoRect> crop;
    WedgeTimes wedge_times;  // the running time each wedge covers, range or not
};

}  // namespace tondoreel
