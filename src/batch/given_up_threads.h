#pragma once

#include <mutex>

namespace tondoreel {

// The threads the process gave up on: readings stuck in a call the system never returns from
// (reading_watch.h), and run workers that never answered the window's cancel. Nothing can join
// or stop them, and they may come back at any time, or never. One count for the whole process,
// since they outlive the runs that made them: a process that ended the ordinary way while one
// of them runs would take apart the libraries under it, so both front ends end the process
// without running destructors while the count is above 0 (`end_process_if_threads_given_up`).
//
// One thread that someone waits for and may give up on: the waiting side calls `give_up`, the
// thread itself `end` as its very last act on anything shared, in either order.
class GivenUpThread {
public:
    // False when the thread has already ended: nothing is given up then, and it may be joined.
    bool give_up();
    void end();
    bool given_up() const;

private:
    mutable std::mutex _mutex;
    bool _given_up = false;
    bool _ended = false;
};

// How many threads given up on are still running.
int running_given_up_threads();

// Ends the process at once with `status`, running no destructor and leaving no temporary file
// behind: for a process that must end while a thread of its own cannot be joined or stopped.
// Whatever the process wants said must have been written (not only buffered) before.
[[noreturn]] void end_process_now(int status);

// When a thread given up on still runs, ends the process as `end_process_now` does; returns
// otherwise.
void end_process_if_threads_given_up(int status);

}  // namespace tondoreel
