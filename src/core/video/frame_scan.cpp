#include "core/video/frame_scan.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/imgproc.hpp>

namespace tondoreel {

namespace {

// Brings the decoder from `current_frame` to `target_frame`: decoding forward is much
// cheaper than a seek over short distances in compressed video.
void advance_to(FrameSource& source, std::int64_t& current_frame, std::int64_t target_frame) {
    const std::int64_t gap = target_frame - current_frame;
    if (gap > MAX_GRAB_GAP) {
        source.seek(target_frame);
        current_frame = target_frame;
        return;
    }
    for (std::int64_t i = 0; i < gap; ++i) {
        source.grab();
        ++current_frame;
    }
}

// Area averaging to a square (aspect ratio dropped), then RGB order. The scratch images
// are reused from frame to frame.
void make_thumbnail(const cv::Mat& frame, int size, cv::Mat& resized, cv::Mat& rgb) {
    cv::resize(frame, resized, cv::Size(size, size), 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgb, cv::COLOR_BGR2RGB);
}

void report_reading(const ProgressCallback& progress, std::int64_t frames_read,
                    std::int64_t total_frames_to_read, int num_wedges) {
    const double pct =
        (static_cast<double>(frames_read) / static_cast<double>(total_frames_to_read)) * 60;
    progress(static_cast<int>(pct * num_wedges / 100), num_wedges);
}

}  // namespace

bool scan_frames(FrameSource& source, const SamplingPlan& plan, const ScanSettings& settings,
                 const ExtractionHooks& hooks, WedgePools& pools) {
    std::int64_t current_frame = 0;
    std::int64_t frames_read = 0;
    cv::Mat frame;
    cv::Mat resized;
    cv::Mat rgb;
    for (std::int64_t target_frame : plan.frames_needed) {
        if (hooks.cancelled.load()) {
            return false;
        }
        advance_to(source, current_frame, target_frame);
        if (source.read(frame) && !frame.empty()) {
            make_thumbnail(frame, settings.downsample_size, resized, rgb);
            pools.add(rgb, plan.frame_to_wedges.at(target_frame));
        }
        ++current_frame;
        ++frames_read;
        if (settings.sleep_time > 0) {
            hooks.sleep(std::chrono::duration<double>(settings.sleep_time));
        }
        if (hooks.progress && frames_read % READS_PER_REPORT == 0) {
            report_reading(hooks.progress, frames_read, plan.total_frames_to_read,
                           pools.num_wedges());
        }
    }
    return true;
}

}  // namespace tondoreel
