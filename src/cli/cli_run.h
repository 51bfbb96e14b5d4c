#pragma once

#include <QByteArray>
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "batch/processing_worker.h"
#include "cli_options.h"
#include "color_lines.h"
#include "core/video/extraction_report.h"
#include "input_files.h"
#include "progress_display.h"

namespace tondoreel {

// Exit statuses of the command.
inline constexpr int EXIT_ALL_DONE = 0;
inline constexpr int EXIT_SOME_FAILED = 1;  // also: the results could not be written
inline constexpr int EXIT_BAD_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// What an interrupted run says last, unless quiet.
inline constexpr char CANCELLED_LINE[] = "Cancelled\n";

// One run of the command: the same worker as the window processes the videos (or draws the
// palettes of colour lines) on its own thread while this object, on the main thread, prints
// what happens.
class CliRun : public QObject {
    Q_OBJECT

public:
    // Writes bytes; answers 0, or the errno of a write that failed now or before.
    using Writer = std::function<int(const QByteArray&)>;

    // `out` receives the results, `err` progress and failures. `colors` holds the lines to
    // draw when the options ask for --from-colors; their videos stand in for `inputs`.
    CliRun(CliOptions options, InputSet inputs, Writer out, Writer err, bool err_is_terminal,
           std::vector<ColorLine> colors = {}, QObject* parent = nullptr);
    ~CliRun() override;

    // Starts the worker; `finished` follows once it is over. Call from a running event loop.
    void start();
    // Stops after the file in progress, leaving no partial file; the exit status becomes 130.
    void interrupt();
    // Keeps the progress line within the terminal's width (progress_display.h).
    void set_terminal_columns(ProgressDisplay::Columns columns) {
        _progress.set_columns(std::move(columns));
    }

signals:
    void finished(int exit_status);

private:
    void _report_skipped();
    void _report_input_problems();
    void _on_file_started(int index);
    void _on_file_progress(int index, double percent);
    void _on_entry_finished(int index, const EntryResult& result);
    void _report_made(std::size_t index, const EntryResult& result);
    void _warn_if_incomplete(const QString& video, const ExtractionReport& report);
    void _on_all_completed();
    // `shown` replaces `message` in the text line when given; JSON keeps `message`.
    void _fail(const QString& video, const QString& message, const QString& shown = {});
    void _write_result(const QByteArray& bytes);
    void _write_summary();
    void _write_resume_hint();

    CliOptions _options;
    // The videos' names as given, every byte kept (name_text.h), and the arguments that
    // yielded nothing.
    InputSet _inputs;
    Writer _out;
    Writer _err;
    bool _err_is_terminal;
    ProgressDisplay _progress;
    // Holds the run's plan from construction to its end.
    std::unique_ptr<ProcessingWorker> _worker;
    // The run ends because it was interrupted (not because its results could not be written):
    // what the exit status says, not a second way of stopping.
    bool _interrupted = false;
    bool _output_failed = false;
    int _done = 0;
    int _failures = 0;
    std::vector<std::size_t> _skipped;  // left out by --skip-existing
    int _warnings = 0;                  // palettes made from fewer frames than planned
};

}  // namespace tondoreel
