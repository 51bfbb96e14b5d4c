#include "core/render/byte_sink.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tondoreel {

namespace {

// One call of the system's write: the number of bytes taken, or -1 with errno set.
long long write_some(int fd, const std::uint8_t* data, std::size_t length) {
#ifdef _WIN32
    // The C runtime's _write takes an unsigned int count; large writes go in pieces.
    const auto piece = static_cast<unsigned int>(std::min<std::size_t>(length, 1u << 30));
    return ::_write(fd, data, piece);
#else
    return ::write(fd, data, length);
#endif
}

}  // namespace

void DescriptorSink::write(const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const long long n = write_some(_fd, data, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

}  // namespace tondoreel
