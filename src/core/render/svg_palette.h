#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/color/rgb_color.h"

namespace tondoreel {

// What an SVG palette says about itself in its <title> and <desc>: the video's file name (its
// bytes, as they come: they are escaped for XML here) and the profile's display name. The
// wedge count is the number of colours.
struct SvgLabels {
    std::string video;
    std::string profile;
};

// The disc of PaletteRenderer as an SVG drawing `resolution` units a side: the same centre,
// radius and wedges (wedge 0 from 6 o'clock, the others counter-clockwise), on a black square
// unless `transparent_bg`. Drawn at `resolution` pixels, each pixel's centre lies in the shape
// of the raster's pixel: user unit (x, y) to (x + 1, y + 1) is raster pixel (x, y), so the
// disc's centre is at c + 1/2 and its rim at radius r + 1/2.
//
// Wedges that merely adjoin would show a seam of the background where a renderer smooths their
// edges. Each wedge therefore reaches half a wedge (at most 45 degrees) under the next one,
// painted after it, and wedge 0 as far under the last: what shows is the same boundary, and what
// a smoothed boundary blends with is the neighbour's colour, never the background (but for the
// last few pixels at the centre, where all wedges meet).
std::string disc_svg(std::span<const RgbColor> colors, int resolution, bool transparent_bg,
                     const SvgLabels& labels);

// The strip of render_strip as an SVG drawing `width` x `height` units: band i from
// i x width / n to (i + 1) x width / n, each reaching one band under the next for the same
// reason as the disc's wedges.
std::string strip_svg(std::span<const RgbColor> colors, int width, int height,
                      const SvgLabels& labels);

// `bytes` as XML character data: &, <, >, " and ' escaped; a byte that is not part of valid
// UTF-8, and every character XML 1.0 refuses or a title should not hold (controls, tabs and
// line ends, U+FFFE, U+FFFF), become U+FFFD, so a name from anywhere gives a well-formed file.
std::string xml_text(std::string_view bytes);

}  // namespace tondoreel
