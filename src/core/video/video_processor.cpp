#include "core/video/video_processor.h"

#include <algorithm>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <stdexcept>
#include <string>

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

std::unique_ptr<FrameSource> make_source(const FrameSourceFactory& factory) {
    std::unique_ptr<FrameSource> source = factory();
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

void VideoProcessor::set_color_reader_factory(ColorReaderFactory factory) {
    _color_reader_factory = std::move(factory);
}

void VideoProcessor::set_converter_factory(FrameConverterFactory factory) {
    _converter_factory = std::move(factory);
}

void VideoProcessor::set_stream_probe(StreamProbe probe) {
    _stream_probe = std::move(probe);
}

void VideoProcessor::set_stream_measure(StreamMeasure measure) {
    _stream_measure = std::move(measure);
}

void VideoProcessor::set_sleeper(Sleeper sleeper) {
    _sleeper = std::move(sleeper);
}

ColorReading VideoProcessor::_reading_of(const std::filesystem::path& video_path,
                                         const std::function<bool()>& stop_requested) const {
    if (!_color_request.tone_map_hdr && !_color_request.shown_colors) {
        return ColorReading::plain;  // nothing the stream could say changes the reading
    }
    const std::optional<StreamColor> color = _stream_probe(video_path, stop_requested);
    if (!color) {
        return ColorReading::plain;
    }
    if (color->dolby_vision_profile == DOLBY_VISION_PROFILE_WITHOUT_BASE_LAYER) {
        throw std::runtime_error(DOLBY_VISION_PROFILE_5_FAILURE);
    }
    return choose_reading(*color, _color_request);
}

std::unique_ptr<FrameSource> VideoProcessor::_make_scan_source(
    ColorReading reading, const std::function<bool()>& stop_requested) const {
    if (reading == ColorReading::plain) {
        return make_source(_frame_source_factory);
    }
    StreamConverterFactory converters = [factory = _converter_factory, reading,
                                         side = _downsample_size](const StreamColor& color) {
        return factory(reading, color, side);
    };
    std::unique_ptr<FrameSource> source =
        _color_reader_factory(std::move(converters), stop_requested);
    if (!source) {
        throw std::logic_error("The colour reader factory made no reader");
    }
    return source;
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
    // Every loop of the extraction looks at this one token.
    std::stop_token stop;
    {
        const std::lock_guard lock(_stop_mutex);
        stop = _stop.get_token();
    }
    const std::unique_ptr<FrameSource> metadata_source = make_source(_frame_source_factory);
    const std::optional<VideoMetadata> metadata = get_video_metadata(video_path, *metadata_source);
    if (!metadata) {
        throw VideoOpenError(metadata_source->open_failure());
    }
    const std::unique_ptr<ColorProfile> profile = get_profile(profile_type);
    const SamplingPlan plan =
        build_sampling_plan(metadata->duration, metadata->fps, metadata->total_frames, num_wedges);

    const double sleep_time = read_sleep_time(_cpu_limit);
    const ExtractionHooks hooks{_sleeper, progress_callback, std::move(stop)};
    WedgePools pools(num_wedges);
    const auto side = static_cast<std::size_t>(std::max(_downsample_size, 0));
    pools.reserve(plan.frames_needed.size(), side * side);
    ScanResult scan;
    const std::function<bool()> stop_requested = [&hooks] { return hooks.stop_requested(); };
    const ColorReading reading = _reading_of(video_path, stop_requested);
    {
        const std::unique_ptr<FrameSource> source = _make_scan_source(reading, stop_requested);
        FrameSourceGuard guard(*source);
        if (!source->open(video_path)) {
            throw VideoOpenError(source->open_failure());
        }
        // Measured only when a read fails as if the video had ended; a claim far beyond the
        // stream's packets fails at once.
        const auto stream_extent = [&]() -> std::optional<StreamExtent> {
            std::optional<StreamExtent> extent =
                _stream_measure(video_path, metadata->fps, stop_requested);
            if (extent) {
                check_claimed_length(metadata->total_frames, extent->packets);
            }
            return extent;
        };
        const ScanSettings settings{.downsample_size = _downsample_size,
                                    .sleep_time = sleep_time,
                                    .shrink_in_background = shrinks_in_background(_cpu_limit),
                                    .stream_extent = stream_extent};
        scan = scan_frames(*source, plan, settings, hooks, pools);
        if (!scan) {
            return {};
        }
    }  // the video is closed before any colour is computed

    Extraction extraction{.colors = reduce(pools, *profile, sleep_time, hooks),
                          .report = report_of(plan, pools),
                          .reading = reading,
                          .wedge_times = {.first = 0.0, .length = plan.interval_duration}};
    if (extraction.colors.empty()) {
        return {};
    }
    return extraction;
}

}  // namespace tondoreel
