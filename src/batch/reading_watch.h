#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>

#include "batch/given_up_threads.h"

namespace tondoreel {

// What a reading that was given up on meets at its next progress step: it goes no further.
class ReadingGivenUp : public std::runtime_error {
public:
    ReadingGivenUp() : std::runtime_error("The reading was given up on") {}
};

// What the thread that reads one video and the worker waiting for it share.
//
// The reading shows signs of life: every return from the decoder, every packet of a pass over
// the stream, every progress step. It posts its progress steps and goes on at once; the worker
// hands them on, in order, on its own thread, and gives up on a reading that shows no sign of
// life for the run's read timeout: a read that the system never returns from (a network folder
// that stopped answering) then costs one video, not the rest of the batch. A reading given up
// on is counted among the process's given-up threads (given_up_threads.h) until it ends; it
// may come back at any time, or never, and then stops at its next progress step, its steps
// unheard.
class ReadingWatch {
public:
    using Clock = std::chrono::steady_clock;

    enum class End { FINISHED, STALLED, STOPPED };

    ReadingWatch();

    // Reading side, from any of the reading's threads.
    void beat();
    // A progress step, also a sign of life, posted for the worker without waiting for it.
    // Throws ReadingGivenUp once the reading has been given up on.
    void report(int current, int total);
    // Whether the worker gave up on the reading.
    bool given_up() const;
    // The reading's last act: whatever it leaves for the worker is in place.
    void finish();

    // Worker side. Hands every step on through `on_step` until the reading finishes, gives up
    // on it when it shows no sign of life for `timeout` (STALLED), or returns at once when
    // `stop` is requested, handing nothing more on (STOPPED).
    End wait(std::chrono::milliseconds timeout, const std::stop_token& stop,
             const std::function<void(int, int)>& on_step);
    // After a STOPPED wait: waits for the reading to finish, at most `grace`; gives up on it
    // when it has not (then false), so that the worker need not wait for it any more and must
    // not join its thread.
    bool finish_within(std::chrono::milliseconds grace);

    // The longest time the reading went without a sign of life so far, its start and its end
    // included (bench/bench_read_silence.cpp measures sound files with it).
    Clock::duration longest_silence();

private:
    // Called with the lock held.
    void _sign_of_life();
    void _give_up();

    struct Step {
        int current;
        int total;
    };

    mutable std::mutex _mutex;
    std::condition_variable_any _changed;
    Clock::time_point _last_sign;
    Clock::duration _longest_silence{};
    std::deque<Step> _steps;
    bool _finished = false;
    bool _given_up = false;
    GivenUpThread _thread;
};

}  // namespace tondoreel
