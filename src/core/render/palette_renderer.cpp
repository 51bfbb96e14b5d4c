/*
 * Paints a disc into a zeroed square raster and hands finished rasters to the PNG save. The raster
 * carries its own side and channel count, so saving depends on those and not on the renderer's
 * resolution. Both save overloads meet in the one that checks the image first.
 */
#include "core/render/palette_renderer.h"

#include <stdexcept>
#include <string>

#include "core/render/png_file_save.h"
#include "core/render/sector_filler.h"

namespace tondoreel {

namespace {

// Keeps pixel offsets below 2^20, inside the exact integer range of the sector filler.
constexpr int MAX_RASTER_SIDE = 1 << 20;

// PngImageView carries no buffer length, so a raster shorter than its stated size must be caught
// here, before rows are read past its end. An RGB image of side 4000 must hold exactly 48,000,000
// bytes. The cast widens the product before it can overflow an int.
void check_saveable(const PaletteImage& img) {
    if (img.size <= 0 || (img.channels != 3 && img.channels != 4) ||
        img.pixels.size() != static_cast<std::size_t>(img.size) * img.size * img.channels) {
        throw std::invalid_argument("Not a palette image");
    }
}

}  // namespace

PaletteRenderer::PaletteRenderer(int resolution, const SaveSystemCalls& calls)
    : _resolution(resolution), _calls(&calls) {}

PaletteImage PaletteRenderer::render(std::span<const RgbColor> colors, bool transparent_bg) const {
    if (colors.empty()) {
        throw std::invalid_argument("At least one colour is needed to paint a palette");
    }
    // The range is checked when painting, not in the constructor, so a renderer with an unusable
    // resolution can still be built.
    if (_resolution <= 0 || _resolution > MAX_RASTER_SIDE) {
        throw std::invalid_argument("Palette resolution out of range: " +
                                    std::to_string(_resolution));
    }
    PaletteImage img;
    img.size = _resolution;
    img.channels = transparent_bg ? 4 : 3;
    // Zero bytes are the background in both modes: black, or transparent black.
    img.pixels.assign(static_cast<std::size_t>(img.size) * img.size * img.channels, 0);
    fill_wedges({img.pixels.data(), img.size, img.channels}, colors);
    return img;
}

void PaletteRenderer::save(const PaletteImage& img,
                           const std::filesystem::path& output_path) const {
    save(img, output_path, {});
}

void PaletteRenderer::save(const PaletteImage& img, const std::filesystem::path& output_path,
                           const std::function<bool()>& should_cancel) const {
    check_saveable(img);
    save_png_file({img.pixels.data(), img.size, img.size, img.channels}, output_path, *_calls,
                  should_cancel);
}

}  // namespace tondoreel
