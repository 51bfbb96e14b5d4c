#pragma once

#include <cstddef>
#include <cstdint>

namespace tondoreel {

// Where an encoder puts its bytes, in order. A failed write throws: std::system_error carrying
// the system's error code (the caller adds the file's path to the message).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const std::uint8_t* data, std::size_t length) = 0;
};

// Writes straight onto an open file descriptor, retrying short and interrupted writes.
class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd) : _fd(fd) {}
    void write(const std::uint8_t* data, std::size_t length) override;

private:
    int _fd;
};

}  // namespace tondoreel
