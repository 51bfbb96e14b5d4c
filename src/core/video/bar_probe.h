#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/video/frame_source.h"
#include "core/video/picture_crop.h"
#include "core/video/sampling_plan.h"

namespace tondoreel {

// How many frames the black bars of a video are looked for in: enough that every dark scene
// is outnumbered by lit ones, few enough that the seeks cost little beside the scan.
inline constexpr int BAR_DETECTION_FRAMES = 7;

// The frames of `plan` that the bars are looked for in: BAR_DETECTION_FRAMES of its frames,
// each at the middle of one of as many equal parts of the plan (so over the planned stretch
// alone, and neither its first frame nor its last, often black), ascending, each once.
std::vector<std::int64_t> bar_detection_frames(const SamplingPlan& plan);

// Reads the detection frames of `plan` from `source` (opened, a seek before each) and finds
// the picture inside their bars (bar_detection.h). Nothing when a stop was seen or not one of
// them could be read; the caller releases the source.
std::optional<PictureCrop> find_picture_crop(FrameSource& source, const SamplingPlan& plan,
                                             const std::function<bool()>& stop_requested);

}  // namespace tondoreel
