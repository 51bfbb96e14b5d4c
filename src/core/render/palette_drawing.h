#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "core/color/rgb_color.h"
#include "core/naming/palette_form.h"
#include "core/render/palette_renderer.h"
#include "core/render/strip_renderer.h"
#include "core/render/svg_palette.h"
#include "core/save/save_system_calls.h"

namespace tondoreel {

// How a run draws its palettes: the form (shape, format, a strip's height), the side (a disc's
// width and height, a strip's width) and the background of a disc.
struct PaletteLook {
    PaletteForm form;
    int resolution = DEFAULT_RESOLUTION;
    bool transparent_bg = false;
};

// A palette drawn in memory, not yet written: a disc's raster, a strip's raster, or the text of
// an SVG drawing of either.
using DrawnPalette = std::variant<PaletteImage, StripImage, std::string>;

// Draws `colors` (at least one) as `look` asks. A disc in a PNG file is PaletteRenderer's very
// raster, so its file is the one every earlier run wrote. `labels` name the video and profile
// in an SVG drawing; a raster carries no text.
DrawnPalette draw_palette(std::span<const RgbColor> colors, const PaletteLook& look,
                          const SvgLabels& labels);

// Writes the palette to `output_path` as PaletteRenderer::save writes a disc: atomically, its
// folder never created, `should_cancel` asked while writing (a true answer throws
// SaveCancelled and leaves no file), failures as std::system_error "<output_path>: <text>".
void save_palette(const DrawnPalette& palette, const std::filesystem::path& output_path,
                  const std::function<bool()>& should_cancel = {},
                  const SaveSystemCalls& calls = system_save_calls());

}  // namespace tondoreel
