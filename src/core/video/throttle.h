#pragma once

#include <chrono>
#include <functional>

namespace tondoreel {

// Pauses the extracting thread for the given time; the throttle never busy-waits.
using Sleeper = std::function<void(std::chrono::duration<double>)>;

// The default Sleeper: std::this_thread::sleep_for.
void sleep_this_thread(std::chrono::duration<double> time);

// Seconds slept after each read attempt: (1 - cpu_limit) x 4 ms.
inline double read_sleep_time(double cpu_limit) {
    return (1.0 - cpu_limit) * 0.004;
}

// Whether a scan may shrink frames on a second thread: only when it is not throttled, since a
// second thread would spend the very processor time the pauses are there to leave free.
inline bool shrinks_in_background(double cpu_limit) {
    return !(read_sleep_time(cpu_limit) > 0);
}

}  // namespace tondoreel
