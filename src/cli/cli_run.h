#pragma once

#include <QByteArray>
#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "batch/processing_worker.h"
#include "cli_options.h"
#include "color_lines.h"
#include "core/video/extraction_report.h"
#include "input_files.h"
#include "progress_display.h"

namespace tondoreel {

class RenderWorker;

// Exit statuses of the command.
inline constexpr int EXIT_ALL_DONE = 0;
inline constexpr int EXIT_SOME_FAILED = 1;  // also: the results could not be written
inline constexpr int EXIT_BAD_USAGE = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// One run of the command: the same worker as the window processes the videos on its own
// thread while this object, on the main thread, prints what happens. With --from-colors a
// RenderWorker draws palettes from colours already computed instead, reported the same way.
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

signals:
    void finished(int exit_status);

private:
    template <typename Worker>
    void _connect(Worker* worker);
    void _start_scan(std::vector<bool> queued);
    void _start_render(std::vector<bool> queued);
    std::vector<bool> _report_skipped();
    void _report_input_problems();
    void _on_file_started(int index);
    void _on_file_progress(int index, double percent);
    void _on_file_colors(int index, const WedgeColors& colors);
    void _on_file_report(int index, const ExtractionReport& report);
    void _on_file_completed(int index, const QString& output_path);
    void _warn_if_incomplete(const QString& video, const ExtractionReport& report);
    void _on_file_error_reason(int index, const QString& reason);
    void _on_file_error(int index, const QString& message);
    void _on_all_completed();
    // `shown` replaces `message` in the text line when given; JSON keeps `message`.
    void _fail(const QString& video, const QString& message, const QString& shown = {});
    void _write_result(const QByteArray& bytes);
    void _write_summary();
    void _cancel_worker();

    CliOptions _options;
    InputSet _inputs;
    std::vector<ColorLine> _color_lines;
    // The profile and the palette of each video, by the same rule as the worker's.
    std::vector<ProfileType> _profiles;
    std::vector<std::filesystem::path> _outputs;
    // Per entry, the earlier entry with the same palette path (none without palettes).
    std::vector<std::optional<std::size_t>> _palette_owners;
    Writer _out;
    Writer _err;
    bool _err_is_terminal;
    ProgressDisplay _progress;
    std::unique_ptr<QThread> _worker;
    std::function<void()> _cancel;
    std::map<int, WedgeColors> _colors;
    std::map<int, ExtractionReport> _reports;
    std::map<int, QString> _reasons;  // why an entry could not be opened
    bool _interrupted = false;
    bool _output_failed = false;
    int _done = 0;
    int _failures = 0;
    int _skipped = 0;
    int _warnings = 0;  // palettes made from fewer frames than planned
};

}  // namespace tondoreel
