#include "source_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "name_text.h"

namespace tondoreel {

namespace {

// All of `fd`; false with errno set when a read fails.
bool read_all(int fd, QByteArray& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(buffer, n);
    }
}

}  // namespace

SourceBytes read_source(const QString& source) {
    SourceBytes read;
    const bool standard_input = source == QStringLiteral("-");
    const int fd = standard_input ? STDIN_FILENO
                                  : ::open(bytes_from_text(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !read_all(fd, read.bytes)) {
        read.error = QString::fromLocal8Bit(std::strerror(errno));
        read.bytes.clear();
    }
    if (fd >= 0 && !standard_input) {
        ::close(fd);
    }
    return read;
}

}  // namespace tondoreel
