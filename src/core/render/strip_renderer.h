#pragma once

#include <cstddef>
#include <span>

#include "core/color/rgb_color.h"
#include "core/render/raster_allocator.h"

namespace tondoreel {

// A strip's raster: `width` x `height` RGB pixels, rows top to bottom. A strip covers its whole
// image, so it has no background to make transparent.
struct StripImage {
    int width = 0;
    int height = 0;
    RasterBytes pixels;
};

// A strip is a quarter as high as it is wide unless a run asks for another height: 4000 x 1000
// at the default width, long enough to read a film's course at a glance, short enough to sit
// under a poster or a web page.
inline constexpr int STRIP_HEIGHT_DIVISOR = 4;

// The default height of a strip `width` pixels wide: width / STRIP_HEIGHT_DIVISOR, rounded down,
// at least 1.
int strip_height_for(int width);

// The wedge whose band holds pixel column `x` of a strip `width` pixels wide, of `wedge_count`
// wedges: wedge i covers [i, i + 1) x width / wedge_count, and a column belongs to the wedge
// that covers its centre, x + 1/2. Exact in integers: floor((2x + 1) n / 2w). With more wedges
// than columns some wedges get no column, as narrow sectors get no pixel near a disc's centre.
std::size_t strip_wedge_at(int x, int width, std::size_t wedge_count);

// The wedges as vertical bands from left to right, wedge 0 at the left edge, every row alike.
// `colors` must hold at least one colour; width and height must be positive.
StripImage render_strip(std::span<const RgbColor> colors, int width, int height);

}  // namespace tondoreel
