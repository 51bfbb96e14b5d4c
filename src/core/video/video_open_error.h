#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tondoreel {

// A video that cannot be opened. The message is always the same short text that every front
// end shows; `reason`, when known ("No such file or directory", "not a regular file", ...),
// says why, for front ends that have room to add it.
class VideoOpenError : public std::runtime_error {
public:
    explicit VideoOpenError(std::string reason = {})
        : std::runtime_error("Could not open video file"), _reason(std::move(reason)) {}

    const std::string& reason() const { return _reason; }

private:
    std::string _reason;
};

}  // namespace tondoreel
