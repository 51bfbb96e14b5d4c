#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "core/color/rgb_color.h"
#include "core/png/save_cancelled.h"
#include "core/render/raster_allocator.h"
#include "core/save/save_system_calls.h"

namespace tondoreel {

// A square raster of 8-bit channels: 3 (RGB) or 4 (RGBA) per pixel, rows top to bottom.
// `pixels` is a std::vector of bytes whose allocator maps large rasters in huge pages.
struct PaletteImage {
    int size = 0;
    int channels = 3;
    RasterBytes pixels;
};

// The side of a palette, in pixels, unless a run asks for another.
inline constexpr int DEFAULT_RESOLUTION = 4000;

// Paints wedge colours as the sectors of a disc and writes the disc as a PNG file.
class PaletteRenderer {
public:
    // Saves go through `calls`, which must outlive the renderer: the system's own unless a test
    // hands it others.
    explicit PaletteRenderer(int resolution = DEFAULT_RESOLUTION,
                             const SaveSystemCalls& calls = system_save_calls());

    int resolution() const { return _resolution; }

    // Wedge 0 starts at 6 o'clock and the wedges follow counter-clockwise.
    // `colors` must hold at least one colour.
    PaletteImage render(std::span<const RgbColor> colors, bool transparent_bg = false) const;

    // Replaces `output_path` atomically (see AtomicFile: a symbolic link there is followed and
    // the replaced file keeps its permission bits), compressing on every core; throws
    // std::runtime_error with the system's message.
    void save(const PaletteImage& img, const std::filesystem::path& output_path) const;

    // The same, asking `should_cancel` now and then while the file is written; a true answer
    // stops the save with SaveCancelled, leaving no file behind and any earlier one intact.
    // Failures of the system (a missing folder, a full disc) throw std::system_error whose
    // message reads "<output_path>: <system text>".
    void save(const PaletteImage& img, const std::filesystem::path& output_path,
              const std::function<bool()>& should_cancel) const;

private:
    int _resolution;
    const SaveSystemCalls* _calls;
};

}  // namespace tondoreel
