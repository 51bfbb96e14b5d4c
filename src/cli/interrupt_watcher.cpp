#include "interrupt_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace tondoreel {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free);

// SIGHUP: the terminal or the ssh session that ran the command has gone away.
constexpr int WATCHED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the destructor: the watcher's thread ends. No signal has the number 0.
constexpr unsigned char STOP_WATCHING = 0;

std::atomic<int> g_write_fd{-1};
std::atomic<bool> g_signalled{false};  // lock-free, so the handler may set it
struct sigaction g_previous[sizeof(WATCHED_SIGNALS) / sizeof(int)];

extern "C" void on_signal(int signal_number) {
    const int saved_errno = errno;
    g_signalled.store(true);
    const auto byte = static_cast<unsigned char>(signal_number);
    const int fd = g_write_fd.load();
    if (fd >= 0) {
        // A full pipe already holds a wake-up; nothing more to do then.
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

// The next byte of the pipe, waiting at most `timeout` (forever when absent); nothing when the
// time ran out.
std::optional<unsigned char> next_byte(int fd, std::optional<std::chrono::milliseconds> timeout) {
    for (;;) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        const int waited = ::poll(&ready, 1, timeout ? static_cast<int>(timeout->count()) : -1);
        if (waited < 0 && errno == EINTR) {
            continue;  // the time a signal took is not worth counting again
        }
        if (waited == 0) {
            return std::nullopt;
        }
        unsigned char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        return STOP_WATCHING;  // the pipe is gone
    }
}

}  // namespace

InterruptWatcher::InterruptWatcher(std::chrono::milliseconds grace, std::function<void()> give_up,
                                   QObject* parent)
    : QObject(parent), _grace(grace), _give_up(std::move(give_up)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    _read_fd = fds[0];
    _write_fd = fds[1];
    g_signalled.store(false);
    g_write_fd.store(_write_fd);
    _thread = std::thread(&InterruptWatcher::_watch, this);

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(WATCHED_SIGNALS); ++i) {
        ::sigaction(WATCHED_SIGNALS[i], &action, &g_previous[i]);
    }
}

InterruptWatcher::~InterruptWatcher() {
    for (std::size_t i = 0; i < std::size(WATCHED_SIGNALS); ++i) {
        ::sigaction(WATCHED_SIGNALS[i], &g_previous[i], nullptr);
    }
    g_write_fd.store(-1);
    // Blocking, so that the stop cannot be lost to a pipe full of signal bytes.
    ::fcntl(_write_fd, F_SETFL, 0);
    const unsigned char stop = STOP_WATCHING;
    while (::write(_write_fd, &stop, 1) < 0 && errno == EINTR) {
    }
    _thread.join();
    ::close(_read_fd);
    ::close(_write_fd);
}

bool InterruptWatcher::signalled() const {
    return g_signalled.load();
}

void InterruptWatcher::_watch() {
    const std::optional<unsigned char> signal_number = next_byte(_read_fd, std::nullopt);
    if (signal_number == STOP_WATCHING) {
        return;
    }
    emit interrupted(*signal_number);  // queued to the thread the receiver lives in
    if (next_byte(_read_fd, _grace) == STOP_WATCHING) {
        return;
    }
    _give_up();  // the grace ran out, or the user asked again
}

}  // namespace tondoreel
