/*
 * Plans an extraction over the whole video or over the stretch its range resolves to.
 */
#include "core/video/extraction_options.h"

namespace tondoreel {

SamplingPlan plan_extraction(const ExtractionOptions& options, const VideoMetadata& metadata,
                             int num_wedges, std::optional<TimeSpan>& span) {
    // Cleared first, so neither a whole-video plan nor a throw leaves an earlier call's stretch
    // behind.
    span.reset();
    if (options.range.whole_video()) {
        return build_sampling_plan(metadata.duration, metadata.fps, metadata.total_frames,
                                   num_wedges);
    }
    span = resolve_time_range(options.range, metadata.duration);
    return build_sampling_plan(metadata.duration, metadata.fps, metadata.total_frames, num_wedges,
                               *span);
}

}  // namespace tondoreel
