#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>

namespace tondoreel {

// What the thread that reads one video and the worker waiting for it share.
//
// The reading shows signs of life: every return from the decoder, every packet of a pass over
// the stream, every progress step. The worker hands the progress steps on, in order, on its
// own thread, and gives up on a reading that shows no sign of life for the run's read timeout:
// a read that the system never returns from (a network folder that stopped answering) then
// costs one video, not the rest of the batch. A reading given up on may come back at any
// time, or never; it finds its stop requested and its steps unheard.
class ReadingWatch {
public:
    using Clock = std::chrono::steady_clock;

    enum class End { FINISHED, STALLED };

    ReadingWatch();

    // Reading side, from any of the reading's threads.
    void beat();
    // A progress step, also a sign of life. Returns once the worker has handed it on, or has
    // given up: the reading goes no further than its listeners have heard, so a listener that
    // stops the run at a step stops the reading right there.
    void report(int current, int total);
    // The reading's last act: whatever it leaves for the worker is in place.
    void finish();

    // Worker side. Hands every step on through `on_step` until the reading finishes, or gives
    // up on it when it shows no sign of life for `timeout`. The time the worker spends in
    // `on_step` never counts against the reading. Giving up requests the reading's stop.
    End wait(std::chrono::milliseconds timeout, const std::function<void(int, int)>& on_step);

    // The longest time the reading went without a sign of life so far, its start and its end
    // included (bench/bench_read_silence.cpp measures sound files with it).
    Clock::duration longest_silence();

    // The reading's own stop: requested by `request_stop` and when the worker gives up.
    std::stop_token stop_token() const { return _stop.get_token(); }
    void request_stop() { _stop.request_stop(); }

private:
    // Called with the lock held.
    void _sign_of_life();

    struct Step {
        int current;
        int total;
    };

    std::mutex _mutex;
    std::condition_variable _changed;
    Clock::time_point _last_sign;
    Clock::duration _longest_silence{};
    std::deque<Step> _steps;
    std::uint64_t _steps_reported = 0;
    std::uint64_t _steps_handed_on = 0;
    bool _finished = false;
    bool _given_up = false;
    std::stop_source _stop;
};

}  // namespace tondoreel
