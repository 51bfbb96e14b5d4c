#pragma once

#include <stdexcept>

namespace tondoreel {

// Thrown by a save that was asked to stop; nothing was written and any earlier file is intact.
class SaveCancelled : public std::runtime_error {
public:
    SaveCancelled() : std::runtime_error("Saving was cancelled") {}
};

}  // namespace tondoreel
