#include "source_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/name_text.h"

namespace tondoreel {

namespace {

// One read(2) of `fd` that is not cut short by a signal; errno set when it fails.
ssize_t read_some(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// The records of `fd`, handed to `take`; see read_records. False with errno set when a read
// fails.
bool take_records(int fd, char separator, qsizetype max_bytes,
                  const std::function<bool(const QByteArray&, qint64)>& take, qint64& too_long) {
    char buffer[65536];
    QByteArray record;
    qint64 number = 1;
    for (;;) {
        const ssize_t n = read_some(fd, buffer, sizeof buffer);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        const char* begin = buffer;
        const char* const end = buffer + n;
        while (begin < end) {
            // Empty records (a flood of newlines) are only counted.
            while (record.isEmpty() && begin < end && *begin == separator) {
                ++begin;
                ++number;
            }
            if (begin == end) {
                break;
            }
            const auto* found = static_cast<const char*>(
                std::memchr(begin, separator, static_cast<std::size_t>(end - begin)));
            const char* const stop = found != nullptr ? found : end;
            const qsizetype length = stop - begin;
            if (record.size() + length > max_bytes) {
                too_long = number;
                return true;
            }
            if (length > 0) {
                record.append(begin, length);
            }
            if (found == nullptr) {
                break;
            }
            if (!take(record, number)) {  // never empty here: those were counted above
                return true;
            }
            record.resize(0);  // keeps its storage for the next record
            ++number;
            begin = found + 1;
        }
    }
    if (!record.isEmpty()) {
        take(record, number);
    }
    return true;
}

}  // namespace

RecordsRead read_records(const QString& source, char separator, qsizetype max_bytes,
                         const std::function<bool(const QByteArray& record, qint64 number)>& take) {
    RecordsRead read;
    const bool standard_input = source == QStringLiteral("-");
    const int fd =
        standard_input ? STDIN_FILENO : ::open(exact_bytes(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !take_records(fd, separator, max_bytes, take, read.too_long)) {
        read.error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (fd >= 0 && !standard_input) {
        ::close(fd);
    }
    return read;
}

}  // namespace tondoreel
