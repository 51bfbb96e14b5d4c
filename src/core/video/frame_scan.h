#pragma once

#include <atomic>
#include <stop_token>

#include "core/video/frame_source.h"
#include "core/video/progress_callback.h"
#include "core/video/sampling_plan.h"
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
};

// What the scan and the reduction share with the extraction that runs them.
struct ExtractionHooks {
    const std::atomic<bool>& cancelled;  // the extractor's own flag
    const Sleeper& sleep;
    const ProgressCallback& progress;  // may be empty
    std::stop_token stop = {};         // the caller's stop request, if it passed one

    // Looked at before every read attempt and every wedge.
    bool stop_requested() const { return cancelled.load() || stop.stop_requested(); }
};

// Reads the plan's frames from the opened `source` in one forward pass and adds each
// thumbnail to the pools of the wedges that list its frame. Failed reads are skipped.
// Returns false, at once, when a cancel is seen; the caller releases the source.
// Reading, sleeping and reporting happen on the calling thread; only shrinking may move to a
// helper thread, which has ended by the time this returns or throws.
bool scan_frames(FrameSource& source, const SamplingPlan& plan, const ScanSettings& settings,
                 const ExtractionHooks& hooks, WedgePools& pools);

}  // namespace tondoreel
