/*
 * Turns wedge colours into one of three in-memory results, chosen by shape and format, and
 * separately writes whichever one it is handed. The variant's alternative carries that choice from
 * draw_palette to save_palette, so saving needs no PaletteLook. Rasters leave as PNG files and SVG
 * text as plain bytes.
 */
#include "core/render/palette_drawing.h"

#include <cstdint>
#include <system_error>

#include "core/naming/path_bytes.h"
#include "core/png/save_cancelled.h"
#include "core/render/png_file_save.h"
#include "core/save/atomic_file.h"

namespace tondoreel {

namespace {

// A height of zero or less counts as not given; it is then derived from the strip's width.
int strip_height_of(const PaletteLook& look) {
    return look.form.strip_height > 0 ? look.form.strip_height : strip_height_for(look.resolution);
}

// An SVG drawing is a few hundred kilobytes at most: written in one piece, with the cancel
// asked before and after.
void save_text(const std::string& text, const std::filesystem::path& output_path,
               const std::function<bool()>& should_cancel, const SaveSystemCalls& calls) {
    const auto cancelled = [&should_cancel] { return should_cancel && should_cancel(); };
    if (cancelled()) {
        throw SaveCancelled();
    }
    AtomicFile file(output_path, calls);
    // A failed write keeps its error code but is rethrown with the output path as its message. The
    // commit stays outside this block, so its errors pass unchanged.
    try {
        file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), path_to_bytes(output_path));
    }
    // The last point at which a cancel counts: throwing here skips the commit, so the target is
    // not replaced.
    if (cancelled()) {
        throw SaveCancelled();
    }
    file.commit();
}

}  // namespace

DrawnPalette draw_palette(std::span<const RgbColor> colors, const PaletteLook& look,
                          const SvgLabels& labels) {
    const bool strip = look.form.shape == PaletteShape::STRIP;
    if (look.form.format == PaletteFormat::SVG) {
        return strip ? strip_svg(colors, look.resolution, strip_height_of(look), labels)
                     : disc_svg(colors, look.resolution, look.transparent_bg, labels);
    }
    // A strip takes no background setting: transparent_bg reaches only the two disc branches.
    if (strip) {
        return render_strip(colors, look.resolution, strip_height_of(look));
    }
    return PaletteRenderer(look.resolution).render(colors, look.transparent_bg);
}

void save_palette(const DrawnPalette& palette, const std::filesystem::path& output_path,
                  const std::function<bool()>& should_cancel, const SaveSystemCalls& calls) {
    // The renderer here only saves: save takes the side from the image, so the resolution given to
    // the constructor plays no part.
    if (const auto* disc = std::get_if<PaletteImage>(&palette)) {
        PaletteRenderer(disc->size, calls).save(*disc, output_path, should_cancel);
    } else if (const auto* strip = std::get_if<StripImage>(&palette)) {
        save_png_file({strip->pixels.data(), strip->width, strip->height, 3}, output_path, calls,
                      should_cancel);
    } else {
        save_text(std::get<std::string>(palette), output_path, should_cancel, calls);
    }
}

}  // namespace tondoreel
