#pragma once

#include <QIcon>
#include <QImage>

#include "batch/run_plan.h"

namespace tondoreel {

// A palette drawn small, from its wedge colours, with the sectors of the palette file itself:
// painted by the renderer's own filler at four times the size and smoothed down, so its edge
// is even and no seam shows between wedges. Outside the disc the image is transparent.
// `side` is in device pixels; `colors` must hold at least one colour.
QImage palette_disc_image(const WedgeColors& colors, int side);

// The disc as a row's icon, `side` device-independent pixels wide, sharp on the screen it is
// made for (`device_pixel_ratio`) and on ordinary and double-density screens alike.
QIcon palette_disc_icon(const WedgeColors& colors, int side, qreal device_pixel_ratio);

}  // namespace tondoreel
