/*
 * Turns the signals a worker emits into an ordered list of records and answers questions about
 * that list. The constructor connects one lambda per signal, each appending one record to _events.
 * The queries only read the vector: shape condenses it into a short text, while the others filter
 * it by kind and index. No lock guards the vector, so emitting and querying must not overlap.
 */
#include "worker_events.h"

namespace tondoreel::testing {

WorkerEventLog::WorkerEventLog(ProcessingWorker& worker) {
    using W = ProcessingWorker;
    const auto direct = Qt::DirectConnection;
    // The worker is also the context object, so the connections end with the worker and not with
    // the log. The lambdas hold this, so the log must stay alive, and at the same address, for as
    // long as the worker can emit.
    QObject::connect(
        &worker, &W::file_started, &worker,
        [this](int i) {
            _events.push_back({WorkerEvent::STARTED, i, 0.0, {}, {}});
        },
        direct);
    QObject::connect(
        &worker, &W::file_progress, &worker,
        [this](int i, double p) {
            _events.push_back({WorkerEvent::PROGRESS, i, p, {}, {}});
        },
        direct);
    QObject::connect(
        &worker, &W::entry_finished, &worker,
        [this](int i, const EntryResult& result) {
            _events.push_back({WorkerEvent::FINISHED, i, 0.0, {}, result.colors});
        },
        direct);
    QObject::connect(
        &worker, &W::file_completed, &worker,
        [this](int i, const QString& path) {
            _events.push_back({WorkerEvent::COMPLETED, i, 0.0, path, {}});
        },
        direct);
    QObject::connect(
        &worker, &W::file_error, &worker,
        [this](int i, const QString& message) {
            _events.push_back({WorkerEvent::ERROR, i, 0.0, message, {}});
        },
        direct);
    QObject::connect(
        &worker, &W::all_completed, &worker,
        [this] {
            _events.push_back({WorkerEvent::ALL_COMPLETED, -1, 0.0, {}, {}});
        },
        direct);
}

QString WorkerEventLog::shape() const {
    // Indexed by the Kind value, so the letters must keep the enum's order: FINISHED is 2 and
    // gives R, ERROR is 4 and gives E.
    static const char* const LETTERS = "SPRCEA";
    QStringList parts;
    for (std::size_t n = 0; n < _events.size(); ++n) {
        const WorkerEvent& e = _events[n];
        // Only neighbouring progress of one index merges: progress for 2, 2, 3, 2 gives "P2 P3
        // P2", so interleaved entries stay visible.
        const bool continues_run = e.kind == WorkerEvent::PROGRESS && n > 0 &&
                                   _events[n - 1].kind == WorkerEvent::PROGRESS &&
                                   _events[n - 1].index == e.index;
        if (continues_run) {
            continue;
        }
        QString part(QChar::fromLatin1(LETTERS[e.kind]));
        if (e.kind != WorkerEvent::ALL_COMPLETED) {
            part += QString::number(e.index);
        }
        parts << part;
    }
    return parts.join(' ');
}

std::vector<double> WorkerEventLog::percents(int index) const {
    std::vector<double> result;
    for (const WorkerEvent& e : _events) {
        if (e.kind == WorkerEvent::PROGRESS && e.index == index) {
            result.push_back(e.percent);
        }
    }
    return result;
}

namespace {
QString text_of(const std::vector<WorkerEvent>& events, WorkerEvent::Kind kind, int index) {
    for (const WorkerEvent& e : events) {
        if (e.kind == kind && e.index == index) {
            return e.text;
        }
    }
    return QStringLiteral("<none>");
}
}  // namespace

QString WorkerEventLog::error_of(int index) const {
    return text_of(_events, WorkerEvent::ERROR, index);
}

QString WorkerEventLog::output_of(int index) const {
    return text_of(_events, WorkerEvent::COMPLETED, index);
}

WedgeColors WorkerEventLog::colors_of(int index) const {
    for (const WorkerEvent& e : _events) {
        if (e.kind == WorkerEvent::FINISHED && e.index == index) {
            return e.colors;
        }
    }
    return {};
}

}  // namespace tondoreel::testing
