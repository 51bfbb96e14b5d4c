/*
 * Passes progress steps from a reading thread to a waiting thread and measures the silence between
 * signs of life. A reporter queues its step and blocks until the waiter has run the callback for
 * it. The waiter empties the queue, then looks for the end, then sleeps until the silence
 * deadline. One mutex guards the queue, counters and flags, and one condition variable wakes both
 * sides.
 */
#include "batch/reading_watch.h"

#include <algorithm>

namespace tondoreel {

ReadingWatch::ReadingWatch() : _last_sign(Clock::now()) {}

void ReadingWatch::beat() {
    const std::lock_guard lock(_mutex);
    _sign_of_life();
}

void ReadingWatch::report(int current, int total) {
    std::unique_lock lock(_mutex);
    if (_given_up) {
        return;
    }
    _sign_of_life();
    _steps.push_back({current, total});
    const std::uint64_t step = ++_steps_reported;
    _changed.notify_all();
    // The count is compared, not the queue, because a popped step may still be in its callback:
    // the third step reported waits until three have been handed on.
    _changed.wait(lock, [&] { return _steps_handed_on >= step || _given_up; });
}

void ReadingWatch::finish() {
    const std::lock_guard lock(_mutex);
    _sign_of_life();
    _finished = true;
    _changed.notify_all();
}

ReadingWatch::End ReadingWatch::wait(std::chrono::milliseconds timeout,
                                     const std::function<void(int, int)>& on_step) {
    std::unique_lock lock(_mutex);
    for (;;) {
        while (!_steps.empty()) {
            const Step step = _steps.front();
            _steps.pop_front();
            lock.unlock();
            on_step(step.current, step.total);
            lock.lock();
            ++_steps_handed_on;
            // The reading waited for the listeners all along.
            _last_sign = Clock::now();
            _changed.notify_all();
        }
        // Looked at with the queue empty, so steps reported before the finish are still delivered.
        if (_finished) {
            return End::FINISHED;
        }
        const Clock::time_point deadline = _last_sign + timeout;
        if (Clock::now() >= deadline) {
            _given_up = true;
            _changed.notify_all();
            // Stop callbacks run inside `request_stop` on this thread; one that used this object
            // would deadlock on a held mutex.
            lock.unlock();
            _stop.request_stop();
            return End::STALLED;
        }
        // `beat` does not notify. With a 60 s timeout and a beat at 50 s, this wakes at 60 s,
        // finds the deadline moved to 110 s and sleeps again.
        _changed.wait_until(lock, deadline);
    }
}

ReadingWatch::Clock::duration ReadingWatch::longest_silence() {
    const std::lock_guard lock(_mutex);
    return _longest_silence;
}

void ReadingWatch::_sign_of_life() {
    const Clock::time_point now = Clock::now();
    _longest_silence = std::max(_longest_silence, now - _last_sign);
    _last_sign = now;
}

}  // namespace tondoreel
