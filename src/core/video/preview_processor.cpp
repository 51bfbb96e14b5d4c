/*
 * Runs each extraction through a new VideoProcessor given this object's thumbnail size, wedge
 * count, frame source factory and sleeper, so no processor state carries over from one call to the
 * next.
 */
#include "core/video/preview_processor.h"

#include "core/video/video_processor.h"

namespace tondoreel {

PreviewProcessor::PreviewProcessor(int num_wedges, int downsample_size)
    : _num_wedges(num_wedges), _downsample_size(downsample_size) {}

std::vector<RgbColor> PreviewProcessor::extract_colors(const std::filesystem::path& video_path,
                                                       ProfileType profile_type,
                                                       const ProgressCallback& progress_callback) {
    VideoProcessor processor(1.0, _downsample_size);
    // Copied, not moved: both members must still be callable when the next extraction builds its
    // own processor.
    processor.set_frame_source_factory(_frame_source_factory);
    processor.set_sleeper(_sleeper);
    return processor.extract_colors(video_path, profile_type, _num_wedges, progress_callback);
}

void PreviewProcessor::set_frame_source_factory(FrameSourceFactory factory) {
    _frame_source_factory = std::move(factory);
}

void PreviewProcessor::set_sleeper(Sleeper sleeper) {
    _sleeper = std::move(sleeper);
}

}  // namespace tondoreel
