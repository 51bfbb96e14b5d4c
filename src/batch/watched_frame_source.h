#pragma once

#include <memory>

#include "batch/reading_watch.h"
#include "core/video/frame_source.h"
#include "core/video/stream_extent.h"

namespace tondoreel {

// The sources of `factory`, each of whose calls into the decoder counts, once it returns, as a
// sign of life of the reading that `watch` follows. An empty factory stands for the real
// decoders.
FrameSourceFactory watched_sources(FrameSourceFactory factory, std::shared_ptr<ReadingWatch> watch);

// The pass over a stream's packets, each of which counts as a sign of life; it stops as for the
// extraction's stop once the reading has been given up on.
StreamMeasure watched_measure(std::shared_ptr<ReadingWatch> watch);

}  // namespace tondoreel
