#pragma once

#include <stdexcept>

namespace tondoreel {

// Thrown by the PNG writer when its `should_cancel` answers true, and passed on by the save
// around it: nothing was written and any earlier file is intact. It lives with the writer that
// throws it; the file layer below (core/save) never sees a cancel, it only drops a file that was
// not committed.
class SaveCancelled : public std::runtime_error {
public:
    SaveCancelled() : std::runtime_error("Saving was cancelled") {}
};

}  // namespace tondoreel
