/*
 * Passes progress steps from a reading thread to the worker through a queue under one mutex, and
 * measures silence from the last sign of life. The worker loops in `wait`, draining steps before
 * it looks at the end or the deadline; after a stop, `finish_within` settles whether the thread
 * can be joined.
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
    {
        const std::lock_guard lock(_mutex);
        if (_given_up) {
            throw ReadingGivenUp();
        }
        _sign_of_life();
        _steps.push_back({current, total});
    }
    _changed.notify_all();
}

bool ReadingWatch::given_up() const {
    const std::lock_guard lock(_mutex);
    return _given_up;
}

void ReadingWatch::finish() {
    {
        const std::lock_guard lock(_mutex);
        _sign_of_life();
        _finished = true;
        // Ended under the lock that `_give_up` also runs under, so the two calls on `_thread`
        // cannot overlap.
        _thread.end();
    }
    _changed.notify_all();
}

ReadingWatch::End ReadingWatch::wait(std::chrono::milliseconds timeout, const std::stop_token& stop,
                                     const std::function<void(int, int)>& on_step) {
    std::unique_lock lock(_mutex);
    for (;;) {
        while (!_steps.empty() && !stop.stop_requested()) {
            const Step step = _steps.front();
            _steps.pop_front();
            // Released during the callback, so a slow `on_step` does not block the reading's next
            // `beat` or `report`.
            lock.unlock();
            on_step(step.current, step.total);
            lock.lock();
        }
        if (stop.stop_requested()) {
            return End::STOPPED;
        }
        if (_finished) {
            return End::FINISHED;
        }
        // Recomputed each round because `beat` notifies nobody: with a 30 s timeout, a sign at 10
        // s sets 40 s; a beat at 25 s makes that wake-up wait on until 55 s.
        const Clock::time_point deadline = _last_sign + timeout;
        if (Clock::now() >= deadline) {
            _give_up();  // not finished: seen under the same lock
            return End::STALLED;
        }
        // Wakes on a step, the end, the stop or the deadline, whichever comes first.
        _changed.wait_until(lock, stop, deadline, [this] { return !_steps.empty() || _finished; });
    }
}

bool ReadingWatch::finish_within(std::chrono::milliseconds grace) {
    std::unique_lock lock(_mutex);
    if (_changed.wait_for(lock, grace, [this] { return _finished; })) {
        return true;
    }
    _give_up();
    return false;
}

void ReadingWatch::_give_up() {
    _given_up = true;
    // Stays empty afterwards, since `report` throws before queuing once `_given_up` is set.
    _steps.clear();
    _thread.give_up();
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
