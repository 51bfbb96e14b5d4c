#include "gui/palette_disc.h"

#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <set>

#include "core/render/sector_filler.h"

namespace tondoreel {

namespace {

// Drawn this many times larger, then averaged down: an even edge without the renderer
// learning to blend.
constexpr int SUPERSAMPLING = 4;

QPixmap disc_pixmap(const WedgeColors& colors, int side, qreal device_pixel_ratio) {
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * device_pixel_ratio)));
    QPixmap pixmap = QPixmap::fromImage(palette_disc_image(colors, pixels));
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return pixmap;
}

}  // namespace

QImage palette_disc_image(const WedgeColors& colors, int side) {
    const int large = side * SUPERSAMPLING;
    QImage image(large, large, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    // Four bytes a pixel leave no padding at the end of a row: the raster is the image's bytes.
    fill_wedges({image.bits(), large, 4}, colors);
    return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon palette_disc_icon(const WedgeColors& colors, int side, qreal device_pixel_ratio) {
    QIcon icon;
    for (const qreal ratio : std::set<qreal>{1.0, 2.0, device_pixel_ratio}) {
        icon.addPixmap(disc_pixmap(colors, side, ratio));
    }
    return icon;
}

}  // namespace tondoreel
