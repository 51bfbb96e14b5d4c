#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <vector>

#include "core/color/color_profile.h"
#include "core/color/rgb_color.h"
#include "core/picture/color_reading.h"
#include "core/picture/frame_converter.h"
#include "core/video/cpu_limit.h"
#include "core/video/extraction_options.h"
#include "core/video/extraction_report.h"
#include "core/video/frame_source.h"
#include "core/video/progress_callback.h"
#include "core/video/reading_stop.h"
#include "core/video/stream_extent.h"
#include "core/video/throttle.h"
#include "core/video/video_metadata.h"

namespace tondoreel {

// The number of wedges of every palette the application makes.
inline constexpr int NUM_WEDGES = 360;

// A video may claim up to this many times the packets its stream holds: a truncated file, even
// one that kept only a few of its frames, still gives their colours and black for the rest. A
// larger claim is a broken header rather than a lost tail (claims of millions of frames for a
// few hundred held have been met), and fails the extraction, naming both numbers.
inline constexpr std::int64_t MAX_CLAIMED_FRAMES_FACTOR = 1000;

// A Dolby Vision profile 5 stream has no picture but its own IPT colours, which neither the
// decoder's plain pictures nor any tone mapping of them show as they are: such a video fails,
// unless the plain reading is asked for, rather than giving wrong colours without a word.
inline constexpr int DOLBY_VISION_PROFILE_WITHOUT_BASE_LAYER = 5;
inline constexpr const char* DOLBY_VISION_PROFILE_5_FAILURE =
    "Dolby Vision profile 5 video: its colours cannot be read (no HDR10, HLG or SDR base layer)";

// Turns one video file into one colour per wedge of its running time.
// One processor serves one video at a time: the worker makes a fresh one for each video, since
// a reading given up on may still be using its own. `cancel` may be called from any thread.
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

    // `num_wedges` colours, wedge 0 first; an empty list when a cancel was seen (or the reading
    // ended, see `watch_readings`).
    // Throws VideoOpenError ("Could not open video file") for an unusable video, and
    // std::runtime_error for one that claims more than MAX_CLAIMED_FRAMES_FACTOR times the
    // packets its stream holds, and DOLBY_VISION_PROFILE_5_FAILURE for a Dolby Vision
    // profile 5 stream unless only the plain reading is asked for; other failures pass
    // through with their own message.
    std::vector<RgbColor> extract_colors(const std::filesystem::path& video_path,
                                         ProfileType profile_type, int num_wedges = NUM_WEDGES,
                                         const ProgressCallback& progress_callback = {});

    // The same extraction, with its report.
    Extraction extract(const std::filesystem::path& video_path, ProfileType profile_type,
                       int num_wedges = NUM_WEDGES, const ProgressCallback& progress_callback = {});

    // How colours are read: HDR streams tone-mapped, no shown colours, unless told otherwise.
    // A stream whose colours the request leaves as they are (every stream when neither is
    // asked for, SDR streams by default) is read plainly, exactly as always; every other one
    // through its reading's converter. One opening of the video serves all of it: the
    // metadata, the stream's colours and the frames.
    void set_color_request(ColorRequest request) { _color_request = request; }
    ColorRequest color_request() const { return _color_request; }

    // A time range, black bars left out (extraction_options.h); none of either unless told.
    void set_extraction_options(const ExtractionOptions& options) { _options = options; }
    const ExtractionOptions& extraction_options() const { return _options; }

    // Where frames come from: real decoders unless replaced (tests script their own).
    void set_frame_source_factory(FrameSourceFactory factory);
    // How the converter of a reading other than the plain one is made: make_frame_converter
    // unless replaced.
    void set_converter_factory(FrameConverterFactory factory);
    // How a stream's packets are counted when its reader did not count them at its opening
    // and a read fails as if the video had ended, or it claims more frames than its file has
    // bytes: by demuxing the file unless replaced.
    void set_stream_measure(StreamMeasure measure);
    // How the throttle pauses: the calling thread sleeps unless replaced.
    void set_sleeper(Sleeper sleeper);
    // What ends one reading besides the stop (a watch giving up on it), and who is told of every
    // look at the reading's stop (the same watch, which takes each as a sign of life).
    void watch_readings(std::function<bool()> ended, std::function<void()> on_look);

private:
    ColorReading _choose_reading(FrameSource& source) const;
    std::optional<StreamExtent> _measure_now(const std::filesystem::path& video_path,
                                             const VideoMetadata& metadata, FrameSource& source,
                                             const ReadingStop& stop) const;
    // The picture inside the bars, found through a reader of its own, opened only for this.
    std::optional<PictureCrop> _find_crop(const std::filesystem::path& video_path,
                                          const SamplingPlan& plan, const ReadingStop& stop) const;

    double _cpu_limit;
    int _downsample_size;
    // The stop of the extractions (see `cancel`). Guarded, since `cancel` comes from other
    // threads while `reset` renews it.
    mutable std::mutex _stop_mutex;
    std::stop_source _stop;
    bool _follows = false;  // `_stop` is a wider task's, never renewed
    ColorRequest _color_request;
    ExtractionOptions _options;
    FrameSourceFactory _frame_source_factory = make_frame_source;
    FrameConverterFactory _converter_factory = make_frame_converter;
    StreamMeasure _stream_measure = measure_stream_extent;
    Sleeper _sleeper = sleep_this_thread;
    std::function<bool()> _reading_ended;
    std::function<void()> _on_look;
};

}  // namespace tondoreel
