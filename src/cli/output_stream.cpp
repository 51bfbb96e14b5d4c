/*
 * Sends a byte array out in as many system calls as it takes, until the first lasting error.
 */
#include "output_stream.h"

#include <unistd.h>

#include <cerrno>

namespace tondoreel {

bool OutputStream::write(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (_error == 0 && left > 0) {
        const ssize_t written = ::write(_fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            // An interrupted call wrote nothing, so the same bytes are tried again.
            if (errno != EINTR) {
                _error = errno;
            }
            continue;
        }
        // A call may take only part of the bytes.
        data += written;
        left -= written;
    }
    return _error == 0;
}

}  // namespace tondoreel
