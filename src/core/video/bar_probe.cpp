/*
 * Picks a few frames spread over a sampling plan, reads them from the source and feeds them one by
 * one to a BarFinder, whose picture becomes the crop.
 */
#include "core/video/bar_probe.h"

#include <algorithm>
#include <opencv2/core/mat.hpp>

#include "core/video/bar_detection.h"

namespace tondoreel {

std::vector<std::int64_t> bar_detection_frames(const SamplingPlan& plan) {
    const std::vector<std::int64_t>& frames = plan.frames_needed;
    const auto count = static_cast<std::int64_t>(frames.size());
    std::vector<std::int64_t> chosen;
    for (std::int64_t part = 0; part < BAR_DETECTION_FRAMES; ++part) {
        // The middle of each part, rounded down: 100 frames give indices 7, 21, 35, 50, 64, 78 and
        // 92; 3 frames give 0, 0, 1, 1, 1, 2, 2.
        const std::int64_t index =
            (2 * part + 1) * count / (std::int64_t{2} * BAR_DETECTION_FRAMES);
        // False only for an empty plan, where both are 0.
        if (index < count) {
            chosen.push_back(frames[static_cast<std::size_t>(index)]);
        }
    }
    // Indices never fall, so the repeats of a short plan are adjacent, as unique needs.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

std::optional<PictureCrop> find_picture_crop(FrameSource& source, const SamplingPlan& plan,
                                             const std::function<bool()>& stop_requested) {
    const std::vector<std::int64_t> frames = bar_detection_frames(plan);
    source.plan_reads(frames);  // the frames on the way to each need not all be decoded
    BarFinder finder;
    cv::Mat frame;
    for (const std::int64_t frame_number : frames) {
        // A stop discards what earlier frames showed.
        if (stop_requested && stop_requested()) {
            return std::nullopt;
        }
        source.seek(frame_number);
        if (source.read(frame) && !frame.empty()) {
            finder.add(frame);  // looked at at once: no frame is kept
        }
    }
    const std::optional<cv::Rect> picture = finder.picture();
    if (!picture) {
        return std::nullopt;
    }
    return PictureCrop{.frame = finder.frame_size(), .picture = *picture};
}

}  // namespace tondoreel
