#pragma once

#include <functional>

namespace tondoreel {

// Called with (current, total) as an extraction advances; total is the wedge count.
using ProgressCallback = std::function<void(int current, int total)>;

}  // namespace tondoreel
