#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <vector>

#include "core/color/color_profile.h"
#include "core/color/rgb_color.h"
#include "core/video/cpu_limit.h"
#include "core/video/extraction_report.h"
#include "core/video/frame_source.h"
#include "core/video/progress_callback.h"
#include "core/video/stream_extent.h"
#include "core/video/throttle.h"

namespace tondoreel {

// The number of wedges of every palette the application makes.
inline constexpr int NUM_WEDGES = 360;

// A video may claim up to this many times the packets its stream holds: a truncated file, even
// one that kept only a few of its frames, still gives their colours and black for the rest. A
// larger claim is a broken header rather than a lost tail (claims of millions of frames for a
// few hundred held have been met), and fails the extraction, naming both numbers.
inline constexpr std::int64_t MAX_CLAIMED_FRAMES_FACTOR = 1000;

// Turns one video file into one colour per wedge of its running time.
// `cancel` may be called from any thread.
class VideoProcessor {
public:
    // `cpu_limit` is clamped to MIN_CPU_LIMIT .. MAX_CPU_LIMIT.
    explicit VideoProcessor(double cpu_limit = DEFAULT_CPU_LIMIT, int downsample_size = 16);

    double cpu_limit() const { return _cpu_limit; }
    int downsample_size() const { return _downsample_size; }

    // The one stop every extraction looks at, before every frame read, every packet of a pass
    // over the stream and every wedge. By default the processor's own: `cancel` requests it,
    // and `reset` (and the start of every extraction) puts a fresh one in its place, so a
    // cancel stops the extraction under way and no later one.
    //
    // A processor that serves a wider task (a run) follows that task's stop instead, from
    // `follow_stop` on: `cancel` then requests it, and `reset` leaves it as it is, since a stop
    // of the whole task requested before an extraction began must stop that extraction at once.
    void follow_stop(std::stop_source stop);
    void cancel();
    void reset();

    // `num_wedges` colours, wedge 0 first; an empty list when a cancel was seen.
    // Throws VideoOpenError ("Could not open video file") for an unusable video, and
    // std::runtime_error for one that claims more than MAX_CLAIMED_FRAMES_FACTOR times the
    // packets its stream holds; other failures pass through with their own message.
    std::vector<RgbColor> extract_colors(const std::filesystem::path& video_path,
                                         ProfileType profile_type, int num_wedges = NUM_WEDGES,
                                         const ProgressCallback& progress_callback = {});

    // The same extraction, with its report.
    Extraction extract(const std::filesystem::path& video_path, ProfileType profile_type,
                       int num_wedges = NUM_WEDGES, const ProgressCallback& progress_callback = {});

    // Where frames come from: real decoders unless replaced (tests script their own).
    void set_frame_source_factory(FrameSourceFactory factory);
    // How a stream's packets are counted when a read fails as if the video had ended: by
    // demuxing the file unless replaced.
    void set_stream_measure(StreamMeasure measure);
    // How the throttle pauses: the calling thread sleeps unless replaced.
    void set_sleeper(Sleeper sleeper);

private:
    double _cpu_limit;
    int _downsample_size;
    // The stop of the extractions (see `cancel`). Guarded, since `cancel` comes from other
    // threads while `reset` renews it.
    mutable std::mutex _stop_mutex;
    std::stop_source _stop;
    bool _follows = false;  // `_stop` is a wider task's, never renewed
    FrameSourceFactory _frame_source_factory = make_opencv_frame_source;
    StreamMeasure _stream_measure = measure_stream_extent;
    Sleeper _sleeper = sleep_this_thread;
};

}  // namespace tondoreel
