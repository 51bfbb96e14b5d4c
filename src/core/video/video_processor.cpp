#include "core/video/video_processor.h"

#include <algorithm>
#include <limits>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/video/bar_probe.h"
#include "core/video/cpu_limit.h"
#include "core/video/frame_scan.h"
#include "core/video/sampling_plan.h"
#include "core/video/video_metadata.h"
#include "core/video/video_open_error.h"
#include "core/video/wedge_pools.h"

namespace tondoreel {

namespace {

// After wedges 0, 10, 20, ... the reduction pauses five times as long as after a read.
constexpr int WEDGES_PER_PAUSE = 10;
constexpr double PAUSE_FACTOR = 5;

std::unique_ptr<FrameSource> make_source(const FrameSourceFactory& factory,
                                         const ReadingStop& stop) {
    std::unique_ptr<FrameSource> source = factory(stop);
    if (!source) {
        throw std::logic_error("The frame source factory made no source");
    }
    return source;
}

// One colour per wedge, (0, 0, 0) for a wedge whose frames all failed; empty on cancel.
std::vector<RgbColor> reduce(const WedgePools& pools, const ColorProfile& profile,
                             double sleep_time, const ExtractionHooks& hooks) {
    const int n = pools.num_wedges();
    std::vector<RgbColor> colors;
    colors.reserve(static_cast<std::size_t>(n));
    PixelArray buffer;
    for (int i = 0; i < n; ++i) {
        if (hooks.stop_requested()) {
            return {};
        }
        colors.push_back(pools.is_empty(i) ? RgbColor{0, 0, 0}
                                           : profile.extract(pools.pool(i, buffer)));
        if (sleep_time > 0 && i % WEDGES_PER_PAUSE == 0) {
            hooks.sleep(std::chrono::duration<double>(PAUSE_FACTOR * sleep_time));
        }
        if (hooks.progress) {
            const double pct = 60 + (static_cast<double>(i) / n) * 40;
            hooks.progress(static_cast<int>(pct * n / 100), n);
        }
    }
    if (hooks.progress) {
        hooks.progress(n, n);
    }
    return colors;
}

// A video that claims more frames than it holds keeps its colours: the wedges past its real end
// are black, as for a truncated file. A claim many times the packets its stream holds is a
// broken header, not a lost tail, and would give a palette of little but black: that fails.
void check_claimed_length(std::int64_t claimed, std::int64_t packets) {
    if (packets < 1) {
        return;  // nothing at all can be read (every wedge black)
    }
    if (static_cast<double>(claimed) >
        static_cast<double>(MAX_CLAIMED_FRAMES_FACTOR) * static_cast<double>(packets)) {
        throw std::runtime_error("Video reports " + std::to_string(claimed) +
                                 " frames, but its stream ends after " + std::to_string(packets));
    }
}

// Every frame a scan delivers is stored once, so the pools also count the successful reads.
ExtractionReport report_of(const SamplingPlan& plan, const WedgePools& pools) {
    ExtractionReport report{.frames_planned = static_cast<std::int64_t>(plan.frames_needed.size()),
                            .frames_read = static_cast<std::int64_t>(pools.thumbnail_count()),
                            .empty_wedges = {}};
    for (int i = 0; i < pools.num_wedges(); ++i) {
        if (pools.is_empty(i)) {
            report.empty_wedges.push_back(i);
        }
    }
    return report;
}

}  // namespace

VideoProcessor::VideoProcessor(double cpu_limit, int downsample_size)
    : _cpu_limit(std::clamp(cpu_limit, MIN_CPU_LIMIT, MAX_CPU_LIMIT)),
      _downsample_size(downsample_size) {}

void VideoProcessor::follow_stop(std::stop_source stop) {
    const std::lock_guard lock(_stop_mutex);
    _stop = std::move(stop);
    _follows = true;
}

void VideoProcessor::cancel() {
    const std::lock_guard lock(_stop_mutex);
    _stop.request_stop();
}

void VideoProcessor::reset() {
    const std::lock_guard lock(_stop_mutex);
    if (!_follows) {
        _stop = std::stop_source();
    }
}

void VideoProcessor::set_frame_source_factory(FrameSourceFactory factory) {
    _frame_source_factory = std::move(factory);
}

void VideoProcessor::set_converter_factory(FrameConverterFactory factory) {
    _converter_factory = std::move(factory);
}

void VideoProcessor::set_stream_measure(StreamMeasure measure) {
    _stream_measure = std::move(measure);
}

void VideoProcessor::set_sleeper(Sleeper sleeper) {
    _sleeper = std::move(sleeper);
}

void VideoProcessor::watch_readings(std::function<bool()> ended, std::function<void()> on_look) {
    _reading_ended = std::move(ended);
    _on_look = std::move(on_look);
}

// The reading the request gives the open stream; a source that reads no real stream is read as
// it comes. A reading other than the plain one gets its converter.
ColorReading VideoProcessor::_choose_reading(FrameSource& source) const {
    if (!_color_request.tone_map_hdr && !_color_request.shown_colors) {
        return ColorReading::plain;  // nothing the stream could say changes the reading
    }
    const std::optional<StreamColor> color = source.stream_color();
    if (!color) {
        return ColorReading::plain;
    }
    if (color->dolby_vision_profile == DOLBY_VISION_PROFILE_WITHOUT_BASE_LAYER) {
        throw std::runtime_error(DOLBY_VISION_PROFILE_5_FAILURE);
    }
    const ColorReading reading = choose_reading(*color, _color_request);
    if (reading != ColorReading::plain) {
        source.set_converters([factory = _converter_factory, reading,
                               side = _downsample_size](const StreamColor& stream_color) {
            return factory(reading, stream_color, side);
        });
    }
    return reading;
}

// What the stream's packets say before the first frame is read, when that is known already or
// cannot wait: a file that claims more frames than it has bytes holds nothing near that many
// (no frame takes less than a byte), and its claim is checked at once rather than after a scan
// that could seek through it for minutes without a read ever failing. Nothing otherwise: the
// packets are then counted only if a read fails as if the video had ended.
std::optional<StreamExtent> VideoProcessor::_measure_now(const std::filesystem::path& video_path,
                                                         const VideoMetadata& metadata,
                                                         FrameSource& source,
                                                         const ReadingStop& stop) const {
    if (std::optional<StreamExtent> known = source.known_extent()) {
        return known;
    }
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(video_path, error);
    if (error || static_cast<double>(metadata.total_frames) <= static_cast<double>(bytes)) {
        return std::nullopt;
    }
    return _stream_measure(video_path, metadata.fps, stop);
}

// Opened beside the scan's reader, and given the same reading, so that its frames are the
// pictures the scan will shrink.
std::optional<PictureCrop> VideoProcessor::_find_crop(const std::filesystem::path& video_path,
                                                      const SamplingPlan& plan,
                                                      const ReadingStop& stop) const {
    const std::unique_ptr<FrameSource> source = make_source(_frame_source_factory, stop);
    FrameSourceGuard guard(*source);
    if (!source->open(video_path)) {
        throw VideoOpenError(source->open_failure());
    }
    _choose_reading(*source);
    return find_picture_crop(*source, plan, [&stop] { return stop.requested(); });
}

std::vector<RgbColor> VideoProcessor::extract_colors(const std::filesystem::path& video_path,
                                                     ProfileType profile_type, int num_wedges,
                                                     const ProgressCallback& progress_callback) {
    return extract(video_path, profile_type, num_wedges, progress_callback).colors;
}

Extraction VideoProcessor::extract(const std::filesystem::path& video_path,
                                   ProfileType profile_type, int num_wedges,
                                   const ProgressCallback& progress_callback) {
    reset();
    // Every loop of the extraction, and every call into the video libraries that may block,
    // looks at this one stop.
    std::stop_token token;
    {
        const std::lock_guard lock(_stop_mutex);
        token = _stop.get_token();
    }
    const ReadingStop stop(std::move(token), _reading_ended, _on_look);

    // One opening gives the metadata, the stream's colours and the frames.
    const std::unique_ptr<FrameSource> source = make_source(_frame_source_factory, stop);
    FrameSourceGuard guard(*source);
    if (!source->open(video_path)) {
        throw VideoOpenError(source->open_failure());
    }
    const std::optional<VideoMetadata> metadata = read_video_metadata(video_path, *source);
    if (!metadata) {
        throw VideoOpenError(source->open_failure());
    }
    const std::unique_ptr<ColorProfile> profile = get_profile(profile_type);
    std::optional<TimeSpan> span;
    const SamplingPlan plan = plan_extraction(_options, *metadata, num_wedges, span);

    const double sleep_time = read_sleep_time(_cpu_limit);
    const ExtractionHooks hooks{_sleeper, progress_callback, stop};
    WedgePools pools(num_wedges);
    const auto side = static_cast<std::size_t>(std::max(_downsample_size, 0));
    pools.reserve(plan.frames_needed.size(), side * side);
    const ColorReading reading = _choose_reading(*source);
    const std::optional<PictureCrop> crop =
        _options.crop_bars ? _find_crop(video_path, plan, stop) : std::nullopt;

    std::optional<StreamExtent> measured = _measure_now(video_path, *metadata, *source, stop);
    if (measured) {
        check_claimed_length(metadata->total_frames, measured->packets);
    }
    // Asked when a read fails as if the video had ended: what the packets said, measured now
    // if they were not before. A claim far beyond the stream's packets fails at once.
    const auto stream_extent = [&]() -> std::optional<StreamExtent> {
        if (!measured) {
            measured = _stream_measure(video_path, metadata->fps, stop);
            if (measured) {
                check_claimed_length(metadata->total_frames, measured->packets);
            }
        }
        return measured;
    };
    const ScanSettings settings{.downsample_size = _downsample_size,
                                .sleep_time = sleep_time,
                                .shrink_in_background = shrinks_in_background(_cpu_limit),
                                .stream_extent = stream_extent,
                                .crop = crop && !crop->whole_frame() ? crop : std::nullopt};
    if (!scan_frames(*source, plan, settings, hooks, pools)) {
        return {};
    }
    guard.release();  // the video is closed before any colour is computed

    Extraction extraction{.colors = reduce(pools, *profile, sleep_time, hooks),
                          .report = report_of(plan, pools),
                          .reading = reading,
                          .range = span,
                          .crop = std::nullopt,
                          .wedge_times = {.first = span ? span->begin : 0.0,
                                          .length = plan.interval_duration}};
    if (_options.crop_bars) {
        // Sizes are as the video reports them, not validated: held within what a report takes.
        const auto side = [](std::int64_t reported) {
            return static_cast<int>(
                std::clamp<std::int64_t>(reported, 0, std::numeric_limits<int>::max()));
        };
        const int width = side(metadata->width);
        const int height = side(metadata->height);
        extraction.crop =
            crop ? in_video_pixels(*crop, width, height) : VideoRect{0, 0, width, height};
    }
    if (extraction.colors.empty()) {
        return {};
    }
    return extraction;
}

}  // namespace tondoreel
