#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/video/frame_source.h"
#include "core/video/picture_crop.h"
#include "core/video/progress_callback.h"
#include "core/video/reading_stop.h"
#include "core/video/sampling_plan.h"
#include "core/video/stream_extent.h"
#include "core/video/throttle.h"
#include "core/video/wedge_pools.h"

namespace tondoreel {

// Gaps up to this many frames are crossed by grabbing; longer ones by one seek.
inline constexpr std::int64_t MAX_GRAB_GAP = 50;

// A reading-phase progress report follows every this many read attempts.
inline constexpr std::int64_t READS_PER_REPORT = 50;

struct ScanSettings {
    int downsample_size = 16;  // side of the square thumbnail
    double sleep_time = 0.0;   // seconds after each read attempt; none unless positive
    // Shrink each frame on a second thread while the next one decodes. The thumbnails, the
    // reads, sleeps and reports are the same either way; off, all runs on the calling thread.
    bool shrink_in_background = true;
    // Asked at most once per scan, when a failed read looks like the end of the video (the
    // decoder did not move past the frame): how far the stream's packets reach. Planned frames
    // from its `first_unreachable` on cannot be read and are counted as failed reads without
    // asking the decoder, which would otherwise decode its way to the end again for every seek
    // past it. Every frame before it is read as usual, so a damaged stretch that only looks
    // like the end costs nothing. Without it, or when it knows nothing, every frame is read.
    std::function<std::optional<StreamExtent>()> stream_extent = {};
    // The picture inside the video's black bars: each thumbnail is made from it alone.
    std::optional<PictureCrop> crop = std::nullopt;
};

// What the scan and the reduction share with the extraction that runs them.
struct ExtractionHooks {
    const Sleeper& sleep;
    const ProgressCallback& progress;  // may be empty
    ReadingStop stop = {};             // the extraction's stop

    // Looked at before every read attempt and every wedge.
    bool stop_requested() const { return stop.requested(); }
};

struct ScanResult {
    bool finished = false;  // false: a cancel stopped the scan
    // What `stream_extent` told, when it was asked and knew.
    std::optional<StreamExtent> extent;

    explicit operator bool() const { return finished; }
};

// Reads the plan's frames from the opened `source` in one forward pass and adds each
// thumbnail to the pools of the wedges that list its frame. Failed reads are skipped.
// Frames past the stream's packets, once a failure that looks like the end has had them
// measured, are counted (and reported) as failed reads without asking the decoder.
// Stops, at once, when a cancel is seen; the caller releases the source.
// Reading, sleeping and reporting happen on the calling thread; only shrinking may move to a
// helper thread, which has ended by the time this returns or throws.
ScanResult scan_frames(FrameSource& source, const SamplingPlan& plan, const ScanSettings& settings,
                       const ExtractionHooks& hooks, WedgePools& pools);

}  // namespace tondoreel
