#include "terminal_width.h"

#include <sys/ioctl.h>

#include <atomic>
#include <csignal>

namespace tondoreel {

namespace {

// Counts the resizes; lock-free, so that the handler may touch it.
std::atomic<unsigned> g_resizes{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
unsigned g_seen_resizes = 0;
struct sigaction g_previous {};

extern "C" void on_resize(int /*signal_number*/) {
    g_resizes.fetch_add(1);
}

}  // namespace

TerminalWidth::TerminalWidth(int fd) : _fd(fd) {
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write under way goes on as if nothing happened
    ::sigaction(SIGWINCH, &action, &g_previous);
}

TerminalWidth::~TerminalWidth() {
    ::sigaction(SIGWINCH, &g_previous, nullptr);
}

int TerminalWidth::columns() {
    const unsigned resizes = g_resizes.load();
    if (!_known || resizes != g_seen_resizes) {
        g_seen_resizes = resizes;
        _known = true;
        struct winsize size {};
        _columns = ::ioctl(_fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    }
    return _columns;
}

}  // namespace tondoreel
