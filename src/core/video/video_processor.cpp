#include "core/video/video_processor.h"

#include <stdexcept>

namespace tondoreel {

VideoProcessor::VideoProcessor(double cpu_limit, int downsample_size)
    : _cpu_limit(cpu_limit), _downsample_size(downsample_size) {}

void VideoProcessor::cancel() { _cancelled = true; }

void VideoProcessor::reset() { _cancelled = false; }

std::vector<RgbColor> VideoProcessor::extract_colors(const std::filesystem::path&, ProfileType,
                                                     int, const ProgressCallback&) {
    throw std::logic_error("Video sampling not built yet");
}

}  // namespace tondoreel
