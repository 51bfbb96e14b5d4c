/*
 * Blocks the calling thread for a positive time; zero or less returns at once.
 */
#include "core/video/throttle.h"

#include <thread>

namespace tondoreel {

void sleep_this_thread(std::chrono::duration<double> time) {
    if (time.count() > 0) {
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(time));
    }
}

}  // namespace tondoreel
