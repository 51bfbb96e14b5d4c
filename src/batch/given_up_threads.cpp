/*
 * Keeps a process-wide count of the threads given up on that have not ended. Each GivenUpThread's
 * mutex orders give_up against end, so a thread is counted at most once and only a counted one is
 * subtracted.
 */
#include "batch/given_up_threads.h"

#include <unistd.h>

#include <atomic>

#include "core/save/live_temporaries.h"

namespace tondoreel {

namespace {

std::atomic<int> g_running_given_up{0};

}  // namespace

bool GivenUpThread::give_up() {
    const std::lock_guard lock(_mutex);
    if (_ended || _given_up) {
        // A repeated call answers true without counting again.
        return !_ended;
    }
    _given_up = true;
    g_running_given_up.fetch_add(1);
    return true;
}

void GivenUpThread::end() {
    const std::lock_guard lock(_mutex);
    if (_ended) {
        return;
    }
    _ended = true;
    if (_given_up) {
        g_running_given_up.fetch_sub(1);
    }
}

bool GivenUpThread::given_up() const {
    const std::lock_guard lock(_mutex);
    return _given_up;
}

int running_given_up_threads() {
    return g_running_given_up.load();
}

void end_process_now(int status) {
    // _exit runs no destructors or exit handlers, so the temporaries must go first.
    remove_live_temporaries();
    ::_exit(status);
}

void end_process_if_threads_given_up(int status) {
    if (running_given_up_threads() > 0) {
        end_process_now(status);
    }
}

}  // namespace tondoreel
