#include "cli_run.h"

#include <cstring>
#include <system_error>

#include "core/naming/output_name.h"
#include "json_output.h"
#include "name_text.h"
#include "render_worker.h"

namespace tondoreel {

namespace {
constexpr int CANCEL_REPEAT_MS = 20;
}

CliRun::CliRun(CliOptions options, InputSet inputs, Writer out, Writer err, bool err_is_terminal,
               std::vector<ColorLine> colors, QObject* parent)
    : QObject(parent),
      _options(std::move(options)),
      _inputs(std::move(inputs)),
      _color_lines(std::move(colors)),
      _out(std::move(out)),
      _err(std::move(err)),
      _err_is_terminal(err_is_terminal),
      _progress([this](const QByteArray& bytes) { _err(bytes); }, err_is_terminal, _options.quiet) {
    if (_options.colors_source) {
        _inputs = {};
        for (const ColorLine& line : _color_lines) {
            _inputs.videos.push_back({path_from_bytes_text(line.video), line.video});
        }
    }
    for (std::size_t i = 0; i < _inputs.videos.size(); ++i) {
        _profiles.push_back(_options.colors_source ? _color_lines[i].profile : _options.profile);
        _outputs.push_back(
            output_path_for(_inputs.videos[i].path, _profiles[i], _options.output_dir));
    }
    _cancel_repeater.setInterval(CANCEL_REPEAT_MS);
    connect(&_cancel_repeater, &QTimer::timeout, this, [this] { _cancel_worker(); });
}

CliRun::~CliRun() = default;

void CliRun::start() {
    _report_input_problems();
    std::vector<bool> queued = _report_skipped();
    if (_options.colors_source) {
        _start_render(std::move(queued));
    } else {
        _start_scan(std::move(queued));
    }
    if (_interrupted) {
        _cancel_worker();
    }
    _worker->start();
}

template <typename Worker>
void CliRun::_connect(Worker* worker) {
    connect(worker, &Worker::file_started, this, &CliRun::_on_file_started);
    connect(worker, &Worker::file_colors, this, &CliRun::_on_file_colors);
    connect(worker, &Worker::file_completed, this, &CliRun::_on_file_completed);
    connect(worker, &Worker::file_error, this, &CliRun::_on_file_error);
    connect(worker, &Worker::all_completed, this, &CliRun::_on_all_completed);
}

void CliRun::_start_scan(std::vector<bool> queued) {
    std::vector<VideoFile> files;
    for (std::size_t i = 0; i < _inputs.videos.size(); ++i) {
        // The worker passes over entries that are not pending: a skipped video is never opened.
        const FileStatus status = queued[i] ? FileStatus::PENDING : FileStatus::COMPLETE;
        files.push_back({_inputs.videos[i].path, status, {}, 0.0});
    }
    auto worker = std::make_unique<ProcessingWorker>(
        std::move(files), _options.resolution, _options.output_dir, _options.transparent,
        _options.profile, _options.cpu_percent / 100.0);
    worker->set_num_wedges(_options.wedges);
    worker->set_write_images(!_options.colors_only);
    _connect(worker.get());
    connect(worker.get(), &ProcessingWorker::file_progress, this, &CliRun::_on_file_progress);
    _cancel = [w = worker.get()] { w->cancel(); };
    _worker = std::move(worker);
}

void CliRun::_start_render(std::vector<bool> queued) {
    std::vector<std::filesystem::path> outputs = _outputs;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!queued[i]) {
            outputs[i].clear();
        }
    }
    auto worker = std::make_unique<RenderWorker>(std::move(_color_lines), std::move(outputs),
                                                 _options.resolution, _options.transparent);
    _connect(worker.get());
    _cancel = [w = worker.get()] { w->cancel(); };
    _worker = std::move(worker);
}

void CliRun::interrupt() {
    _interrupted = true;
    if (_worker) {
        _cancel_worker();
        _cancel_repeater.start();
    }
}

void CliRun::_cancel_worker() {
    if (_cancel) {
        _cancel();
    }
}

// With --skip-existing, the videos whose palette is already there are reported and left out;
// the rest are queued.
std::vector<bool> CliRun::_report_skipped() {
    std::vector<bool> queued(_inputs.videos.size(), true);
    if (!_options.skip_existing) {
        return queued;
    }
    for (std::size_t i = 0; i < _inputs.videos.size(); ++i) {
        std::error_code ignored;
        if (!std::filesystem::exists(_outputs[i], ignored)) {
            continue;
        }
        queued[i] = false;
        ++_skipped;
        const QString& video = _inputs.videos[i].text;
        const QString output = text_from_path(_outputs[i]);
        if (_options.json) {
            _write_result(json_skipped_line(video, _profiles[i], output));
        } else if (!_options.quiet) {
            _write_result((terminal_text(video) + " -> " + terminal_text(output) +
                           " (already there, skipped)\n")
                              .toUtf8());
        }
    }
    return queued;
}

void CliRun::_report_input_problems() {
    for (const InputProblem& problem : _inputs.problems) {
        _fail(problem.text, problem.message);
    }
}

void CliRun::_on_file_started(int index) {
    const int count = static_cast<int>(_inputs.videos.size());
    _progress.start(index + 1, count,
                    terminal_text(_inputs.videos[static_cast<std::size_t>(index)].text));
}

void CliRun::_on_file_progress(int, double percent) {
    _progress.update(percent);
}

void CliRun::_on_file_colors(int index, const WedgeColors& colors) {
    _colors[index] = colors;
}

// The worker's path text is for display; ours keeps every byte of the name.
void CliRun::_on_file_completed(int index, const QString&) {
    _progress.finish();
    ++_done;
    const auto i = static_cast<std::size_t>(index);
    const QString& video = _inputs.videos[i].text;
    const QString output = text_from_path(_outputs[i]);
    if (_options.json) {
        const auto shown = _options.colors_only ? std::nullopt : std::optional<QString>(output);
        _write_result(json_result_line(video, _profiles[i], shown, _colors[index]));
    } else if (!_options.quiet) {
        _write_result((terminal_text(video) + " -> " + terminal_text(output) + '\n').toUtf8());
    }
    _colors.erase(index);
}

void CliRun::_on_file_error(int index, const QString& message) {
    _progress.finish();
    _fail(_inputs.videos[static_cast<std::size_t>(index)].text, message);
}

void CliRun::_fail(const QString& video, const QString& message) {
    ++_failures;
    _err((terminal_text(video) + ": " + terminal_text(message) + '\n').toUtf8());
    if (_options.json) {
        _write_result(json_error_line(video, message));
    }
}

// A result that cannot be written is lost to whoever reads it: said once, and the exit status
// says it too. The palettes already written stay; colours alone would reach no one, so a
// --colors-only run stops.
void CliRun::_write_result(const QByteArray& bytes) {
    if (_output_failed) {
        return;
    }
    const int error = _out(bytes);
    if (error == 0) {
        return;
    }
    _output_failed = true;
    _progress.finish();
    _err(QStringLiteral("tondoreel: Could not write the results: %1\n")
             .arg(QString::fromLocal8Bit(std::strerror(error)))
             .toUtf8());
    if (_options.colors_only) {
        _cancel_worker();
    }
}

void CliRun::_on_all_completed() {
    _cancel_repeater.stop();
    _progress.finish();
    _worker->wait();
    if (_interrupted) {
        if (!_options.quiet) {
            _err("Cancelled\n");
        }
        emit finished(EXIT_INTERRUPTED);
        return;
    }
    _write_summary();
    emit finished(_failures > 0 || _output_failed ? EXIT_SOME_FAILED : EXIT_ALL_DONE);
}

// On a terminal, after more than one entry: how the run went, in one line.
void CliRun::_write_summary() {
    const std::size_t entries = _inputs.videos.size() + _inputs.problems.size();
    if (!_err_is_terminal || _options.quiet || entries < 2) {
        return;
    }
    _err(QStringLiteral("%1 done, %2 failed, %3 skipped\n")
             .arg(_done)
             .arg(_failures)
             .arg(_skipped)
             .toUtf8());
}

}  // namespace tondoreel
