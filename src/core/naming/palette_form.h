#pragma once

#include <optional>
#include <string_view>

namespace tondoreel {

// What a palette is drawn as: the wedges as the sectors of a disc, or as vertical bands of a
// strip from left to right (the linear "barcode").
enum class PaletteShape { DISC, STRIP };

// The file a palette is written to: a PNG raster, or an SVG drawing for print at any size.
enum class PaletteFormat { PNG, SVG };

// A run's palette form. The default, a disc in a PNG file, is every palette made before the
// other forms existed, named and drawn as before.
struct PaletteForm {
    PaletteShape shape = PaletteShape::DISC;
    PaletteFormat format = PaletteFormat::PNG;
    // The strip's height in pixels; 0 for the default, a fraction of its width
    // (strip_height_for in core/render/strip_renderer.h). A disc has none.
    int strip_height = 0;

    friend bool operator==(const PaletteForm&, const PaletteForm&) = default;
};

// The names the command line and the window use: "disc", "strip"; "png", "svg".
std::string_view shape_name(PaletteShape shape);
std::string_view format_name(PaletteFormat format);
std::optional<PaletteShape> shape_named(std::string_view name);
std::optional<PaletteFormat> format_named(std::string_view name);

// What follows "<stem>_palette_<profile>" in a palette's file name: nothing for a disc and
// "_strip" for a strip, so that the two of one video lie side by side, then ".png" or ".svg".
std::string_view shape_suffix(PaletteShape shape);
std::string_view format_extension(PaletteFormat format);

}  // namespace tondoreel
