#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tondoreel {

// Why a file that is there and can be read still gives no video: no decoder takes it, or the
// one that does finds no frames in it. The libraries keep their own explanation to their logs.
inline constexpr const char* NOT_A_READABLE_VIDEO = "not a video this program can read";

// A video that cannot be opened. The message is always the same short text that every front
// end shows; `reason` says why ("No such file or directory", "not a regular file", ...), for
// front ends that have room to add it. Without a reason of the system's, the file itself is
// the trouble: NOT_A_READABLE_VIDEO.
class VideoOpenError : public std::runtime_error {
public:
    explicit VideoOpenError(std::string reason = {})
        : std::runtime_error("Could not open video file"),
          _reason(reason.empty() ? std::string(NOT_A_READABLE_VIDEO) : std::move(reason)) {}

    const std::string& reason() const { return _reason; }

private:
    std::string _reason;
};

}  // namespace tondoreel
