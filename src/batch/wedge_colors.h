#pragma once

#include <vector>

#include "core/color/rgb_color.h"

namespace tondoreel {

// The wedge colours of one video.
using WedgeColors = std::vector<RgbColor>;

}  // namespace tondoreel
