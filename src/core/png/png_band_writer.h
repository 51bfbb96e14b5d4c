#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/png/png_options.h"
#include "core/save/byte_sink.h"

namespace tondoreel {

// A PNG written on every core. Deflate at a high level is nearly all the time a palette takes
// to save and runs on one thread; here the image's rows are cut into bands, the processor's
// threads compress them, each taking the next band not yet taken, and the bands' outputs are joined
// into one zlib stream: every band but the last ends on a byte boundary (a full flush), the
// stream's header and Adler-32 checksum are written around them, and each band starts with the 32
// KiB of filtered data before it as its dictionary, so it finds the same matches a single stream
// would.
//
// libpng cannot take data that is already compressed, so the file's chunks are written
// directly (png_chunks.h).

// The number of bands for `image` with `threads` threads at hand: four per thread, so that bands
// which compress faster than others leave no thread idle at the end; one on a single thread;
// fewer where a band would hold less than about a megabyte of raster (its thread would then
// cost more than it saves).
int png_band_count(const PngImageView& image, unsigned threads);

// Writes `image` as a PNG stream into `out`, compressed in `bands` bands (at most one per row)
// by as many threads as the processor has, at most one per band: 8 bits per channel, colour type 2
// or 6, no interlacing, and only IHDR, IDAT and IEND. `options` must name a row filter; an
// absent one (libpng's choice per row) throws std::invalid_argument. Returns the number of bytes
// written.
//
// `should_cancel`, when given, is asked on the calling thread only: once before any work and
// once for each group of rows a band finishes. A true answer stops the write with SaveCancelled.
// Every thread is joined before this returns or throws. Failures of the sink are rethrown as
// they came; a failure of zlib throws std::runtime_error.
std::size_t write_png_in_bands(ByteSink& out, PngImageView image, const PngOptions& options,
                               int bands, const std::function<bool()>& should_cancel = {});

// The Adler-32 checksum of two pieces of data joined, from the checksums of each and the length
// of the second (zlib's adler32_combine, for lengths beyond its z_off_t on every system).
std::uint32_t join_adler32(std::uint32_t first, std::uint32_t second, std::uint64_t second_length);

}  // namespace tondoreel
