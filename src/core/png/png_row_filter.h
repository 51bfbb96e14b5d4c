#pragma once

#include <cstddef>
#include <cstdint>

#include "core/png/png_options.h"

namespace tondoreel {

// Filters one row as a PNG stream carries it: the filter's type byte, then the row's
// `row_bytes` filtered bytes, into `out` (row_bytes + 1 bytes). `above` is the row above, or
// nullptr for the image's first row (which the format treats as a row of zeros).
// `pixel_bytes` is the distance SUB, AVERAGE and PAETH look back.
void filter_png_row(PngFilter filter, const std::uint8_t* row, const std::uint8_t* above,
                    std::size_t row_bytes, int pixel_bytes, std::uint8_t* out);

}  // namespace tondoreel
