#pragma once

#include <optional>

#include "core/video/sampling_plan.h"
#include "core/video/time_range.h"
#include "core/video/video_metadata.h"

namespace tondoreel {

// What an extraction may be asked beyond its profile and wedge count. The default is every
// extraction as it always was: the whole video, bars and all.
struct ExtractionOptions {
    // The stretch of the video the wedges span.
    TimeRange range = {};
    // Find the video's black bars (letterbox, pillarbox or both) before the scan, and make
    // every thumbnail from the picture inside them.
    bool crop_bars = false;
};

// The plan of an extraction under `options`, and in `span` the stretch it covers when a range
// was asked for (nothing for the whole video, whose plan is build_sampling_plan's as always).
// Throws std::runtime_error, naming the video's length, when the range does not fit the video
// (resolve_time_range).
SamplingPlan plan_extraction(const ExtractionOptions& options, const VideoMetadata& metadata,
                             int num_wedges, std::optional<TimeSpan>& span);

}  // namespace tondoreel
