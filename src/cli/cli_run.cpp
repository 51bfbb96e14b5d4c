#include "cli_run.h"

#include <cstring>
#include <system_error>

#include "batch/extraction_warning.h"
#include "batch/name_text.h"
#include "batch/palette_clash.h"
#include "batch/run_settings.h"
#include "core/naming/output_name.h"
#include "core/video/cpu_limit.h"
#include "input_tree.h"
#include "json_output.h"
#include "render_worker.h"

namespace tondoreel {

namespace {

// A scan's palette goes beside its video or into -o (with --keep-tree, into the video's
// folders below -o). Colour lines are data, maybe from another machine: their palettes go only
// into -o, or the working folder, named by the video's file name (with --keep-tree, below it at
// the name's folders, which never climb out); read_color_lines() refused every name for which
// there is none.
std::filesystem::path palette_path(const CliOptions& options, const InputVideo& video,
                                   ProfileType profile) {
    std::optional<std::filesystem::path> folder = options.output_dir;
    if (folder && options.keep_tree) {
        *folder /= video.palette_folder;
    }
    if (!options.colors_source) {
        return output_path_for(video.path, profile, folder);
    }
    return output_path_inside(video.path, profile, folder.value_or(std::filesystem::path()))
        .value();
}

}  // namespace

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
            const std::filesystem::path video = exact_path(line.video);
            _inputs.videos.push_back({video, line.video, tree_of_named_video(video)});
        }
    }
    for (std::size_t i = 0; i < _inputs.videos.size(); ++i) {
        _profiles.push_back(_options.colors_source ? _color_lines[i].profile : _options.profile);
        _outputs.push_back(palette_path(_options, _inputs.videos[i], _profiles[i]));
    }
    _palette_owners = _options.colors_only
                          ? std::vector<std::optional<std::size_t>>(_outputs.size())
                          : earlier_palette_owners(_outputs);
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
        // Under --keep-tree the worker writes where we say, creating the folders; otherwise
        // it names the palette by the same rule as _outputs.
        files.push_back({_inputs.videos[i].path,
                         status,
                         {},
                         0.0,
                         _options.keep_tree ? _outputs[i] : std::filesystem::path{}});
    }
    // A cancel also stops a save in progress: whoever interrupts a command wants it to end
    // now, and the stopped save leaves neither a file nor a temporary behind.
    const RunSettings settings{.resolution = _options.resolution,
                               .output_folder = _options.output_dir,
                               .transparent_bg = _options.transparent,
                               .profile_type = _options.profile,
                               .cpu_limit = cpu_limit_of_percent(_options.cpu_percent),
                               .num_wedges = _options.wedges,
                               .write_images = !_options.colors_only,
                               .cancel_saves = true,
                               .random_seed = _options.seed};
    auto worker = std::make_unique<ProcessingWorker>(std::move(files), settings);
    _connect(worker.get());
    connect(worker.get(), &ProcessingWorker::file_progress, this, &CliRun::_on_file_progress);
    connect(worker.get(), &ProcessingWorker::file_report, this, &CliRun::_on_file_report);
    connect(worker.get(), &ProcessingWorker::file_error_reason, this,
            &CliRun::_on_file_error_reason);
    _cancel = [w = worker.get()] { w->cancel(); };
    _worker = std::move(worker);
}

void CliRun::_start_render(std::vector<bool> queued) {
    std::vector<std::filesystem::path> outputs = _outputs;
    std::vector<QString> clashes(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (const auto owner = _palette_owners[i]) {
            clashes[i] = palette_clash_message(exact_text(outputs[i]), _inputs.videos[*owner].text);
        }
        if (!queued[i]) {
            outputs[i].clear();
        }
    }
    auto worker = std::make_unique<RenderWorker>(std::move(_color_lines), std::move(outputs),
                                                 _options.resolution, _options.transparent,
                                                 std::move(clashes), _options.keep_tree);
    _connect(worker.get());
    _cancel = [w = worker.get()] { w->cancel(); };
    _worker = std::move(worker);
}

void CliRun::interrupt() {
    _interrupted = true;
    if (_worker) {
        _cancel_worker();
    }
}

void CliRun::_cancel_worker() {
    if (_cancel) {
        _cancel();
    }
}

// With --skip-existing, the videos whose palette is already there are reported and left out;
// the rest are queued. Only a file (or a link to one) is a palette already there: a folder, a
// dangling link or a FIFO in its place is left to the save, which fails that video and says why.
std::vector<bool> CliRun::_report_skipped() {
    std::vector<bool> queued(_inputs.videos.size(), true);
    if (!_options.skip_existing) {
        return queued;
    }
    for (std::size_t i = 0; i < _inputs.videos.size(); ++i) {
        std::error_code ignored;
        // A palette of the name that an earlier entry owns is that entry's: this video stays
        // queued, for the worker to fail it instead of calling it done.
        if (_palette_owners[i] || !std::filesystem::is_regular_file(_outputs[i], ignored)) {
            continue;
        }
        queued[i] = false;
        ++_skipped;
        const QString& video = _inputs.videos[i].text;
        const QString output = exact_text(_outputs[i]);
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

void CliRun::_on_file_report(int index, const ExtractionReport& report) {
    _reports[index] = report;
}

// The worker's path text is for display; ours keeps every byte of the name.
void CliRun::_on_file_completed(int index, const QString&) {
    _progress.finish();
    ++_done;
    const auto i = static_cast<std::size_t>(index);
    const QString& video = _inputs.videos[i].text;
    const QString output = exact_text(_outputs[i]);
    const auto report = _reports.find(index);
    const ExtractionReport* known = report != _reports.end() ? &report->second : nullptr;
    if (known) {
        _warn_if_incomplete(video, *known);
    }
    if (_options.json) {
        const auto shown = _options.colors_only ? std::nullopt : std::optional<QString>(output);
        _write_result(
            json_result_line(video, _profiles[i], shown, _colors[index], known, _options.seed));
    } else if (!_options.quiet) {
        _write_result((terminal_text(video) + " -> " + terminal_text(output) + '\n').toUtf8());
    }
    _colors.erase(index);
    _reports.erase(index);
}

// A palette made from fewer frames than planned is still a palette (the exit status stays 0),
// but its black wedges are no picture of the video: one line says so. --strict makes it a
// failure, for scripts that would rather have none.
void CliRun::_warn_if_incomplete(const QString& video, const ExtractionReport& report) {
    const QString warning = extraction_warning(report);
    if (warning.isEmpty()) {
        return;
    }
    ++_warnings;
    if (_options.strict) {
        ++_failures;
    } else if (_options.quiet) {
        return;
    }
    _err((terminal_text(video) + ": warning: " + terminal_text(warning) + '\n').toUtf8());
}

void CliRun::_on_file_error_reason(int index, const QString& reason) {
    _reasons[index] = reason;
}

// The message is the same for every video that cannot be opened; the line adds why, when the
// failure knows ("No such file or directory", "not a regular file"), since the message alone
// leaves the user guessing. JSON keeps the message as it is.
void CliRun::_on_file_error(int index, const QString& message) {
    _progress.finish();
    const QString& video = _inputs.videos[static_cast<std::size_t>(index)].text;
    const auto reason = _reasons.find(index);
    if (reason != _reasons.end()) {
        _fail(video, message, message + " (" + reason->second + ")");
        _reasons.erase(reason);
        return;
    }
    _fail(video, message);
}

void CliRun::_fail(const QString& video, const QString& message, const QString& shown) {
    ++_failures;
    _err((terminal_text(video) + ": " + terminal_text(shown.isEmpty() ? message : shown) + '\n')
             .toUtf8());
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
    _err(QStringLiteral("%1 done, %2 failed, %3 skipped, %4 with warnings\n")
             .arg(_done)
             .arg(_failures)
             .arg(_skipped)
             .arg(_warnings)
             .toUtf8());
}

}  // namespace tondoreel
