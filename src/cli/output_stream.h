#pragma once

#include <QByteArray>

namespace tondoreel {

// Writes to a file descriptor and remembers the first failure: a full disc, a closed pipe
// (SIGPIPE is ignored, so a reader that went away shows as EPIPE here), a revoked terminal.
// After a failure nothing more is attempted, so that the caller can report it once.
class OutputStream {
public:
    explicit OutputStream(int fd) : _fd(fd) {}

    // True when all of `bytes` went out, now and in every earlier call.
    bool write(const QByteArray& bytes);
    // The errno of the first failure; 0 while everything went out.
    int error() const { return _error; }

private:
    int _fd;
    int _error = 0;
};

}  // namespace tondoreel
