#pragma once

#include "core/color/rgb_color.h"

namespace tondoreel {

// Fewer passing pixels than this and a filter gives back its whole input: a pool that is nearly
// all dark (or all glare) is still reduced to a colour rather than to almost nothing.
inline constexpr std::size_t MIN_FILTERED_PIXELS = 10;

// The pixels whose brightness, the mean of R, G and B, is strictly above `threshold`, in input
// order; the whole input when fewer than MIN_FILTERED_PIXELS pass.
PixelArray filter_dark_pixels(PixelView pixels, int threshold = 15);

// What a profile with a dark-filter switch reduces: when `enabled`, the pixels
// filter_dark_pixels keeps, held in `kept` (which must outlive the view); otherwise `pixels`.
PixelView dark_filtered_if(bool enabled, PixelView pixels, int threshold, PixelArray& kept);

// The pixels whose brightness is strictly between `low` and `high`, in input order; the whole
// input when fewer than MIN_FILTERED_PIXELS pass.
PixelArray filter_extreme_pixels(PixelView pixels, int low = 15, int high = 240);

}  // namespace tondoreel
