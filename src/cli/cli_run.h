#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "batch/processing_worker.h"
#include "cli_options.h"
#include "input_files.h"
#include "progress_display.h"

namespace tondoreel {

// Exit statuses of the command.
inline constexpr int EXIT_ALL_DONE = 0;
inline constexpr int EXIT_SOME_FAILED = 1;
inline constexpr int EXIT_BAD_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// One run of the command: the same worker as the window processes the videos on its own
// thread while this object, on the main thread, prints what happens.
class CliRun : public QObject {
    Q_OBJECT

public:
    using Writer = std::function<void(const QByteArray&)>;

    // `out` receives the results, `err` progress and failures.
    CliRun(CliOptions options, InputSet inputs, Writer out, Writer err, bool err_is_terminal,
           QObject* parent = nullptr);
    ~CliRun() override;

    // Starts the worker; `finished` follows once it is over. Call from a running event loop.
    void start();
    // Stops after the file in progress, leaving no partial file; the exit status becomes 130.
    void interrupt();

signals:
    void finished(int exit_status);

private:
    void _report_input_problems();
    void _on_file_started(int index);
    void _on_file_progress(int index, double percent);
    void _on_file_colors(int index, const WedgeColors& colors);
    void _on_file_completed(int index, const QString& output_path);
    void _on_file_error(int index, const QString& message);
    void _on_all_completed();
    void _fail(const QString& video, const QString& message);

    CliOptions _options;
    InputSet _inputs;
    Writer _out;
    Writer _err;
    ProgressDisplay _progress;
    std::unique_ptr<ProcessingWorker> _worker;
    std::map<int, WedgeColors> _colors;
    // Repeats the cancel until the worker ends: an extraction that begins right after a cancel
    // clears the extractor's flag, and the repeat makes that extraction stop too.
    QTimer _cancel_repeater;
    bool _interrupted = false;
    int _failures = 0;
};

}  // namespace tondoreel
