#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <thread>

namespace tondoreel {

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal, so that an interrupt can cancel the run
// cleanly instead of killing the process in the middle of a write. The handler only writes a
// byte into a pipe (a self-pipe), the one thing it may safely do; a thread of the watcher's own
// reads it, so that a signal is seen even while the event loop is busy.
//
// A cancel ends the run at its next frame, wedge or band; a library call that never returns
// (a decoder stuck on a broken file, a read from a hung network folder) would keep it waiting
// for good. When the process is still running `grace` after a signal, or a second signal comes,
// `give_up` is called on the watcher's thread: it must end the process.
// One watcher at a time; the previous handlers come back when it is destroyed.
class InterruptWatcher : public QObject {
    Q_OBJECT

public:
    InterruptWatcher(std::chrono::milliseconds grace, std::function<void()> give_up,
                     QObject* parent = nullptr);
    ~InterruptWatcher() override;

    // Whether one of the signals has come since the watcher was made. Safe from any thread at
    // any moment, also while the event loop is not running (a folder walk before the run).
    bool signalled() const;

signals:
    void interrupted(int signal_number);

private:
    void _watch();

    std::chrono::milliseconds _grace;
    std::function<void()> _give_up;
    int _read_fd = -1;
    int _write_fd = -1;
    std::thread _thread;
};

}  // namespace tondoreel
