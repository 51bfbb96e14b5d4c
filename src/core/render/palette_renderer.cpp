#include "core/render/palette_renderer.h"

#include <stdexcept>

namespace tondoreel {

PaletteRenderer::PaletteRenderer(int resolution) : _resolution(resolution) {}

PaletteImage PaletteRenderer::render(std::span<const RgbColor>, bool) const {
    throw std::logic_error("Renderer not built yet");
}

void PaletteRenderer::save(const PaletteImage&, const std::filesystem::path&) const {
    throw std::logic_error("Renderer not built yet");
}

}  // namespace tondoreel
