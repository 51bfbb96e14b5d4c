/*
 * Hands a buffer to the descriptor piece by piece until nothing is left; a zero length makes no
 * system call.
 */
#include "core/save/byte_sink.h"

#include <cerrno>
#include <system_error>

#include "core/save/file_platform.h"

namespace tondoreel {

void DescriptorSink::write(const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
        const long long n = file_platform::write_some(_fd, data, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category());
        }
        // If 4 of 10 bytes are taken, the next call offers the remaining 6.
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

}  // namespace tondoreel
