#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel {

// A boundary ray between two wedges, as an integer vector in mathematical orientation
// (x to the right, y upward). Integer vectors keep every membership test exact: a pixel's side of a
// boundary is the sign of a cross product computed without rounding.
struct WedgeDirection {
    std::int64_t x = 0;
    std::int64_t y = 0;

    friend bool operator==(const WedgeDirection&, const WedgeDirection&) = default;
};

// Length of the boundary vectors. Pixel offsets stay below 2^20, so every cross product of a
// boundary vector with a pixel offset, and the difference of two, stays inside 64 bits.
inline constexpr std::int64_t WEDGE_DIRECTION_SCALE = std::int64_t{1} << 40;

// The start ray of each of `wedge_count` wedges: wedge i starts at i * (360 / n) - 90 degrees,
// counter-clockwise from 3 o'clock, so wedge 0 starts at 6 o'clock. Wedge i ends where wedge
// i + 1 starts, and the last one ends at wedge 0's start, so the wedges tile the whole turn.
std::vector<WedgeDirection> wedge_boundaries(std::size_t wedge_count);

// The rule that decides which pixels a disc and a wedge cover. A pixel is given by its offset
// (dx, dy) from the centre pixel in image orientation (y downward).
//   - In the disc: dx^2 + dy^2 <= radius^2.
//   - In a wedge from `start` to `end` (counter-clockwise, at most half a turn): the pixel lies on
//     or left of the start ray and on or right of the end ray. The centre lies in every wedge.
bool in_disc(std::int64_t dx, std::int64_t dy, std::int64_t radius);
bool in_wedge(WedgeDirection start, WedgeDirection end, std::int64_t dx, std::int64_t dy);

// A square raster whose pixels are `channels` bytes each (3: RGB, 4: RGBA); it is not owned.
struct RasterView {
    std::uint8_t* pixels = nullptr;
    int size = 0;
    int channels = 3;
};

// Paints colour i over every pixel of the disc (centre size / 2, radius centre - 2) that wedge i
// covers, for i in list order, so a later wedge wins the pixels it shares with an earlier one. RGBA
// pixels get alpha 255. Pixels outside the disc are left untouched. Works row by row, solving
// each boundary's inequality for the row instead of testing pixels one by one; the result is
// exactly the pixel set of in_disc and in_wedge. With a single colour the whole disc is painted.
void fill_wedges(RasterView raster, std::span<const RgbColor> colors);

}  // namespace tondoreel
