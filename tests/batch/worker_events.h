#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "batch/processing_worker.h"

namespace tondoreel::testing {

// One signal of a worker, in the order the worker emitted it.
struct WorkerEvent {
    enum Kind { STARTED, PROGRESS, FINISHED, COMPLETED, ERROR, ALL_COMPLETED };
    Kind kind;
    int index = -1;
    double percent = 0.0;
    QString text;
    WedgeColors colors;  // of FINISHED
};

// Records every signal of a worker on the worker's own thread (direct connections), so the
// log holds the exact emission order; read it only after the thread has ended.
class WorkerEventLog {
public:
    explicit WorkerEventLog(ProcessingWorker& worker);

    const std::vector<WorkerEvent>& events() const { return _events; }

    // A compact picture of the sequence, e.g. "S2 P2 C2 R2 A": S started, P a run of progress
    // events, C completed, E error, R entry_finished, A all_completed; each with its index.
    QString shape() const;

    // The percentages of one entry, in order.
    std::vector<double> percents(int index) const;

    // Messages of `file_error` and paths of `file_completed`, by index.
    QString error_of(int index) const;
    QString output_of(int index) const;
    // The colours `entry_finished` carried.
    WedgeColors colors_of(int index) const;

private:
    std::vector<WorkerEvent> _events;
};

}  // namespace tondoreel::testing
