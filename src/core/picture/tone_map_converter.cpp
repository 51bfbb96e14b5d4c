#include <stdexcept>

#include "core/picture/frame_converter.h"

namespace tondoreel {

// Placeholder until the tone mapping lands: nothing calls it yet.
std::unique_ptr<FrameConverter> make_tone_map_converter(const StreamColor&, int) {
    throw std::logic_error("The tone-map converter is not built yet");
}

}  // namespace tondoreel
