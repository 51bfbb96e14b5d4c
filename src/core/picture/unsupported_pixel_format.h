#pragma once

#include <stdexcept>
#include <string>

namespace tondoreel {

// A decoded picture whose pixel format the colour conversions do not read.
class UnsupportedPixelFormat : public std::runtime_error {
public:
    explicit UnsupportedPixelFormat(const std::string& format)
        : std::runtime_error("Unsupported pixel format for colour conversion: " + format) {}
};

}  // namespace tondoreel
