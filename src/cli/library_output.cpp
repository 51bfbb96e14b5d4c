#include "library_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "batch/name_text.h"
#include "sanitizer_reports.h"

namespace tondoreel {

namespace {

// Longer lines are passed on in pieces of this size, so that memory stays bounded.
constexpr std::size_t MAX_LINE = std::size_t{64} * 1024;

void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;  // nowhere left to show it
        }
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

std::string shown_library_line(const std::string& line) {
    const bool ended = !line.empty() && line.back() == '\n';
    const std::string_view body(line.data(), line.size() - (ended ? 1 : 0));
    return exact_bytes(terminal_text(exact_text_from_bytes(body))) + "\n";
}

LibraryOutputFilter::LibraryOutputFilter(bool drop) : _drop(drop), _terminal_fd(STDERR_FILENO) {
    const int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int fds[2];
    if (terminal < 0) {
        return;
    }
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::dup2(fds[1], STDERR_FILENO) < 0) {
        ::close(terminal);
        return;
    }
    ::close(fds[1]);  // the standard error is now the pipe's only way in
    _terminal_fd = terminal;
    _read_fd = fds[0];
    // A sanitizer's report is no line of a library: the pipe would lose it with the process.
    send_sanitizer_reports_to(_terminal_fd);
    _thread = std::thread(&LibraryOutputFilter::_pump, this);
}

LibraryOutputFilter::~LibraryOutputFilter() {
    if (_read_fd < 0) {
        return;
    }
    ::dup2(_terminal_fd, STDERR_FILENO);       // closes the pipe's way in: the pump meets its end
    send_sanitizer_reports_to(STDERR_FILENO);  // a leak is reported at the process's exit
    _thread.join();
    ::close(_read_fd);
    ::close(_terminal_fd);
}

void LibraryOutputFilter::_pump() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(_read_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            _pass_on(pending.substr(0, end + 1));
            pending.erase(0, end + 1);
        }
        if (pending.size() > MAX_LINE) {  // a library that never ends its line
            _pass_on(pending);
            pending.clear();
        }
    }
    if (!pending.empty()) {
        _pass_on(pending);
    }
}

void LibraryOutputFilter::_pass_on(const std::string& line) const {
    if (!_drop) {
        write_all(_terminal_fd, shown_library_line(line));
    }
}

}  // namespace tondoreel
