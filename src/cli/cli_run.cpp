#include "cli_run.h"

#include "json_output.h"

namespace tondoreel {

namespace {
constexpr int CANCEL_REPEAT_MS = 20;
}

CliRun::CliRun(CliOptions options, InputSet inputs, Writer out, Writer err, bool err_is_terminal,
               QObject* parent)
    : QObject(parent),
      _options(std::move(options)),
      _inputs(std::move(inputs)),
      _out(std::move(out)),
      _err(std::move(err)),
      _progress(_err, err_is_terminal, _options.quiet) {
    _cancel_repeater.setInterval(CANCEL_REPEAT_MS);
    connect(&_cancel_repeater, &QTimer::timeout, this, [this] {
        if (_worker) {
            _worker->cancel();
        }
    });
}

CliRun::~CliRun() = default;

void CliRun::start() {
    _report_input_problems();
    std::vector<VideoFile> files;
    for (const InputVideo& video : _inputs.videos) {
        files.push_back({video.path, FileStatus::PENDING, {}, 0.0});
    }
    const RunSettings settings{.resolution = _options.resolution,
                               .output_folder = _options.output_dir,
                               .transparent_bg = _options.transparent,
                               .profile_type = _options.profile,
                               .cpu_limit = cpu_limit_of_percent(_options.cpu_percent),
                               .num_wedges = _options.wedges,
                               .write_images = !_options.colors_only,
                               .cancel_saves = false};
    _worker = std::make_unique<ProcessingWorker>(std::move(files), settings);

    connect(_worker.get(), &ProcessingWorker::file_started, this, &CliRun::_on_file_started);
    connect(_worker.get(), &ProcessingWorker::file_progress, this, &CliRun::_on_file_progress);
    connect(_worker.get(), &ProcessingWorker::file_colors, this, &CliRun::_on_file_colors);
    connect(_worker.get(), &ProcessingWorker::file_completed, this, &CliRun::_on_file_completed);
    connect(_worker.get(), &ProcessingWorker::file_error, this, &CliRun::_on_file_error);
    connect(_worker.get(), &ProcessingWorker::all_completed, this, &CliRun::_on_all_completed);
    if (_interrupted) {
        _worker->cancel();
    }
    _worker->start();
}

void CliRun::interrupt() {
    _interrupted = true;
    if (_worker) {
        _worker->cancel();
        _cancel_repeater.start();
    }
}

void CliRun::_report_input_problems() {
    for (const InputProblem& problem : _inputs.problems) {
        _fail(problem.text, problem.message);
    }
}

void CliRun::_on_file_started(int index) {
    const int count = static_cast<int>(_inputs.videos.size());
    _progress.start(index + 1, count, _inputs.videos[static_cast<std::size_t>(index)].text);
}

void CliRun::_on_file_progress(int, double percent) {
    _progress.update(percent);
}

void CliRun::_on_file_colors(int index, const WedgeColors& colors) {
    _colors[index] = colors;
}

void CliRun::_on_file_completed(int index, const QString& output_path) {
    _progress.finish();
    const QString& video = _inputs.videos[static_cast<std::size_t>(index)].text;
    if (_options.json) {
        const auto output =
            _options.colors_only ? std::nullopt : std::optional<QString>(output_path);
        _out(json_result_line(video, _options.profile, output, _colors[index]));
    } else if (!_options.quiet) {
        _out((video + " -> " + output_path + '\n').toUtf8());
    }
    _colors.erase(index);
}

void CliRun::_on_file_error(int index, const QString& message) {
    _progress.finish();
    _fail(_inputs.videos[static_cast<std::size_t>(index)].text, message);
}

void CliRun::_fail(const QString& video, const QString& message) {
    ++_failures;
    _err((video + ": " + message + '\n').toUtf8());
    if (_options.json) {
        _out(json_error_line(video, message));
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
    } else {
        emit finished(_failures > 0 ? EXIT_SOME_FAILED : EXIT_ALL_DONE);
    }
}

}  // namespace tondoreel
