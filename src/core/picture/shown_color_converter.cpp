#include <stdexcept>

#include "core/picture/frame_converter.h"

namespace tondoreel {

// Placeholder until the shown-colour reading lands: nothing calls it yet.
std::unique_ptr<FrameConverter> make_shown_color_converter(const StreamColor&, int) {
    throw std::logic_error("The shown-colour converter is not built yet");
}

}  // namespace tondoreel
