#include "interrupt_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

namespace tondoreel {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free);

// SIGHUP: the terminal or the ssh session that ran the command has gone away.
constexpr int WATCHED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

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

}  // namespace

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    _read_fd = fds[0];
    _write_fd = fds[1];
    g_signalled.store(false);
    g_write_fd.store(_write_fd);

    _notifier = std::make_unique<QSocketNotifier>(_read_fd, QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &InterruptWatcher::_drain);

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
    _notifier.reset();
    ::close(_read_fd);
    ::close(_write_fd);
}

bool InterruptWatcher::signalled() const {
    return g_signalled.load();
}

void InterruptWatcher::_drain() {
    unsigned char byte = 0;
    while (::read(_read_fd, &byte, 1) == 1) {
        emit interrupted(byte);
    }
}

}  // namespace tondoreel
