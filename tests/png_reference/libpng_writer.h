#pragma once

#include <cstddef>
#include <functional>

#include "core/png/png_options.h"
#include "core/save/byte_sink.h"

namespace tondoreel {

// The PNG encoder of libpng, on one thread: the writer palettes were saved with before they
// were compressed in bands (core/png/png_band_writer.h), kept for the tests and benchmarks only
// as the reference the banded files are measured and tested against, and for settings the
// banded writer does not take (adaptive filtering). The programs never link libpng.

// libpng's settings: those of PngOptions, whose absent fields leave libpng's own defaults in
// force, and one more that only libpng has.
struct LibpngOptions : PngOptions {
    LibpngOptions() = default;
    // The same settings as the banded writer is given, for a side-by-side comparison.
    LibpngOptions(const PngOptions& options) : PngOptions(options) {}

    // Adaptive filtering: libpng tries the five filters on each row and keeps the one whose
    // bytes look smallest; `filter` is then not used. Where neither is set libpng does the
    // same by itself, for the 8-bit images written here.
    bool adaptive_filter = false;
};

// libpng as it comes: what a program gets that sets nothing (zlib level 6, adaptive filtering
// per row, the filtered strategy).
LibpngOptions libpng_defaults();

// libpng at the highest compression level, everything else as it comes.
LibpngOptions libpng_level9_adaptive();

// Writes `image` as a PNG stream into `out`: 8 bits per channel, colour type 2 or 6, no
// interlacing, and only the critical chunks IHDR, IDAT and IEND. Returns the number of bytes
// written. `should_cancel`, when given, is asked between groups of rows; a true answer stops
// the write with SaveCancelled. Failures of the sink's writes are rethrown as they came
// (std::system_error with errno's code); other failures of the encoder throw
// std::runtime_error with its message.
std::size_t write_png(ByteSink& out, PngImageView image, const LibpngOptions& options,
                      const std::function<bool()>& should_cancel = {});

// The same onto an open file descriptor.
std::size_t write_png(int fd, PngImageView image, const LibpngOptions& options,
                      const std::function<bool()>& should_cancel = {});

}  // namespace tondoreel
