#pragma once

#include <memory>

#include "batch/reading_watch.h"
#include "core/video/frame_source.h"

namespace tondoreel {

// The sources of `factory`, each of whose calls into the decoder counts, once it returns, as a
// sign of life of the reading that `watch` follows (as does each look at the reading's stop,
// which the worker arranges). An empty factory stands for the real decoders.
FrameSourceFactory watched_sources(FrameSourceFactory factory, std::shared_ptr<ReadingWatch> watch);

}  // namespace tondoreel
