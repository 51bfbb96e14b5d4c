#pragma once

#include <memory>

#include "batch/reading_watch.h"
#include "core/video/frame_source.h"
#include "core/video/libav_frame_source.h"
#include "core/video/stream_extent.h"
#include "core/video/stream_probe.h"

namespace tondoreel {

// The sources of `factory`, each of whose calls into the decoder counts, once it returns, as a
// sign of life of the reading that `watch` follows. An empty factory stands for the real
// decoders.
FrameSourceFactory watched_sources(FrameSourceFactory factory, std::shared_ptr<ReadingWatch> watch);

// The colour readers of `factory` (the libav readers unless given), watched as the sources of
// watched_sources are; every look the reader takes at its stop counts as a sign of life too.
ColorReaderFactory watched_readers(std::shared_ptr<ReadingWatch> watch,
                                   ColorReaderFactory factory = make_libav_frame_source);

// The probe of a stream's colours, each look of which at its stop counts as a sign of life.
StreamProbe watched_probe(std::shared_ptr<ReadingWatch> watch);

// The pass over a stream's packets, each of which counts as a sign of life; it stops as for the
// extraction's stop once the reading has been given up on.
StreamMeasure watched_measure(std::shared_ptr<ReadingWatch> watch);

}  // namespace tondoreel
