#include "core/video/frame_scan.h"

#include <opencv2/core/mat.hpp>
#include <utility>

#include "core/video/thumbnail_shrinker.h"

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

// Turns every frame read into its thumbnail and adds that to the pools of its wedges, in the
// order the frames were read. A frame that allows it is shrunk on the shrinker's thread while
// the next one decodes; its thumbnail is stored when the next frame arrives or the scan ends.
class Thumbnailer {
public:
    Thumbnailer(const ScanSettings& settings, WedgePools& pools)
        : _size(settings.downsample_size),
          _background(settings.shrink_in_background),
          _pools(pools),
          _shrinker(settings.downsample_size) {}

    // `frame` may get back another buffer, free to decode the next frame into.
    void add(cv::Mat& frame, const std::vector<int>& wedges) {
        store_pending();
        if (_background && can_shrink_elsewhere(frame, _size)) {
            if (_shrinker.start(frame)) {
                _pending = &wedges;
                return;
            }
            _background = false;  // no thread to be had: shrink here from now on
        }
        make_thumbnail(frame, _size, _resized, _rgb);
        _pools.add(_rgb, wedges);
    }

    // Waits for the thumbnail still being made, if any, and stores it.
    void store_pending() {
        if (_pending != nullptr) {
            const std::vector<int>& wedges = *std::exchange(_pending, nullptr);
            _pools.add(_shrinker.finish(), wedges);
        }
    }

private:
    const int _size;
    bool _background;
    WedgePools& _pools;
    ThumbnailShrinker _shrinker;
    const std::vector<int>* _pending = nullptr;  // the wedges of the frame being shrunk
    cv::Mat _resized;
    cv::Mat _rgb;
};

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
    Thumbnailer thumbnailer(settings, pools);
    for (std::int64_t target_frame : plan.frames_needed) {
        if (hooks.stop_requested()) {
            thumbnailer.store_pending();
            return false;
        }
        advance_to(source, current_frame, target_frame);
        if (source.read(frame) && !frame.empty()) {
            thumbnailer.add(frame, plan.frame_to_wedges.at(target_frame));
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
    thumbnailer.store_pending();
    return true;
}

}  // namespace tondoreel
