#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace tondoreel {

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal on the thread that runs the event loop, so that
// an interrupt can cancel the run cleanly instead of killing the process in the middle of a write.
// The handler only writes a byte into a pipe (a self-pipe), the one thing it may safely do.
// One watcher at a time; the previous handlers come back when it is destroyed.
class InterruptWatcher : public QObject {
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject* parent = nullptr);
    ~InterruptWatcher() override;

    // Whether one of the signals has come since the watcher was made. Safe from any thread at
    // any moment, also while the event loop is not running (a folder walk before the run).
    bool signalled() const;

signals:
    void interrupted(int signal_number);

private:
    void _drain();

    int _read_fd = -1;
    int _write_fd = -1;
    std::unique_ptr<QSocketNotifier> _notifier;
};

}  // namespace tondoreel
