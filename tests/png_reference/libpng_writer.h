#pragma once

#include <cstddef>
#include <functional>

#include "core/render/byte_sink.h"
#include "core/render/png_options.h"

namespace tondoreel {

// The PNG encoder of libpng, on one thread: the writer palettes were saved with before they
// were compressed in bands (png_band_writer.h), kept as the reference the banded files are
// measured and tested against, and for settings the banded writer does not take (adaptive
// filtering).
//
// Writes `image` as a PNG stream into `out`: 8 bits per channel, colour type 2 or 6, no
// interlacing, and only the critical chunks IHDR, IDAT and IEND. Returns the number of bytes
// written. `should_cancel`, when given, is asked between groups of rows; a true answer stops
// the write with SaveCancelled. Failures of the sink's writes are rethrown as they came
// (std::system_error with errno's code); other failures of the encoder throw
// std::runtime_error with its message.
std::size_t write_png(ByteSink& out, PngImageView image, const PngOptions& options,
                      const std::function<bool()>& should_cancel = {});

// The same onto an open file descriptor.
std::size_t write_png(int fd, PngImageView image, const PngOptions& options,
                      const std::function<bool()>& should_cancel = {});

}  // namespace tondoreel
