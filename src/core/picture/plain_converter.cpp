#include <stdexcept>

#include "core/picture/frame_converter.h"

namespace tondoreel {

// Placeholder until the libav reader lands: nothing calls it yet.
std::unique_ptr<FrameConverter> make_plain_converter() {
    throw std::logic_error("The plain converter is not built yet");
}

}  // namespace tondoreel
