#include "core/video/frame_scan.h"

#include <limits>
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
          _crop(settings.crop),
          _pools(pools),
          _shrinker(settings.downsample_size, settings.crop) {}

    // `frame` may get back another buffer, free to decode the next frame into.
    void add(cv::Mat& frame, std::span<const int> wedges) {
        store_pending();
        if (_background && can_shrink_elsewhere(frame, _size)) {
            if (_shrinker.start(frame)) {
                _pending = wedges;
                _has_pending = true;
                return;
            }
            _background = false;  // no thread to be had: shrink here from now on
        }
        make_thumbnail(frame, _size, _resized, _rgb, _crop);
        _pools.add(_rgb, wedges);
    }

    // Waits for the thumbnail still being made, if any, and stores it.
    void store_pending() {
        if (std::exchange(_has_pending, false)) {
            _pools.add(_shrinker.finish(), _pending);
        }
    }

private:
    const int _size;
    bool _background;
    const std::optional<PictureCrop> _crop;
    WedgePools& _pools;
    ThumbnailShrinker _shrinker;
    std::span<const int> _pending;  // the wedges of the frame being shrunk
    bool _has_pending = false;
    cv::Mat _resized;
    cv::Mat _rgb;
};

// After a failed read of `target_frame`: whether the decoder ran out of frames before reaching
// it (it stayed at or before the frame) rather than moving past one bad frame. A damaged
// stretch in the middle of a file looks the same from here.
bool looks_like_the_end(FrameSource& source, std::int64_t target_frame) {
    const std::int64_t position = source.position();
    return position >= 0 && position <= target_frame;
}

void report_reading(const ProgressCallback& progress, std::int64_t frames_read,
                    std::int64_t total_frames_to_read, int num_wedges) {
    const double pct =
        (static_cast<double>(frames_read) / static_cast<double>(total_frames_to_read)) * 60;
    progress(static_cast<int>(pct * num_wedges / 100), num_wedges);
}

}  // namespace

ScanResult scan_frames(FrameSource& source, const SamplingPlan& plan, const ScanSettings& settings,
                       const ExtractionHooks& hooks, WedgePools& pools) {
    ScanResult result;
    std::int64_t current_frame = 0;
    std::int64_t frames_read = 0;
    cv::Mat frame;
    Thumbnailer thumbnailer(settings, pools);
    bool extent_asked = false;
    std::int64_t first_unreachable = std::numeric_limits<std::int64_t>::max();
    source.plan_reads(plan.frames_needed);
    for (std::size_t i = 0; i < plan.frames_needed.size(); ++i) {
        const std::int64_t target_frame = plan.frames_needed[i];
        if (hooks.stop_requested()) {
            thumbnailer.store_pending();
            return result;
        }
        if (target_frame < first_unreachable) {
            advance_to(source, current_frame, target_frame);
            if (source.read(frame)) {
                if (!frame.empty()) {
                    thumbnailer.add(frame, plan.frame_to_wedges.of(target_frame));
                }
            } else if (!extent_asked && settings.stream_extent &&
                       looks_like_the_end(source, target_frame)) {
                extent_asked = true;
                result.extent = settings.stream_extent();
                if (result.extent) {
                    first_unreachable = result.extent->first_unreachable;
                }
            }
            if (settings.sleep_time > 0) {
                hooks.sleep(std::chrono::duration<double>(settings.sleep_time));
            }
        }
        ++current_frame;
        ++frames_read;
        if (hooks.progress && frames_read % READS_PER_REPORT == 0) {
            report_reading(hooks.progress, frames_read, plan.total_frames_to_read,
                           pools.num_wedges());
        }
    }
    thumbnailer.store_pending();
    result.finished = true;
    return result;
}

}  // namespace tondoreel
