#include "cli_run.h"

#include <cstring>

#include "batch/extraction_warning.h"
#include "batch/name_text.h"
#include "batch/run_plan.h"
#include "csv_output.h"
#include "input_tree.h"
#include "json_output.h"

namespace tondoreel {

namespace {

// A scan's palette goes beside its video or into -o (with --keep-tree, into the video's
// folders below -o). Colour lines are data, maybe from another machine: their palettes go only
// into -o, or the working folder, named by the video's file name (with --keep-tree, below it at
// the name's folders, which never climb out); read_color_lines() refused every name for which
// there is none.
RunPlan plan_of(const CliOptions& options, const InputSet& inputs, std::vector<ColorLine> lines) {
    std::vector<RunInput> run_inputs;
    for (std::size_t i = 0; i < inputs.videos.size(); ++i) {
        RunInput input{.video = inputs.videos[i].path};
        if (options.keep_tree) {
            input.subfolder = inputs.videos[i].palette_folder;
        }
        if (options.colors_source) {
            input.known = KnownColors{lines[i].profile, std::move(lines[i].colors)};
        }
        run_inputs.push_back(std::move(input));
    }
    // A clash of colour lines names the videos by the lines' own bytes.
    return plan_run(std::move(run_inputs), options.run,
                    options.colors_source ? PathText(exact_text) : PathText());
}

// The text line of a video whose palette is at `output`, made or found: "VIDEO -> OUTPUT".
QByteArray palette_line(const QString& video, const QString& output, const char* note = "") {
    return (terminal_text(video) + " -> " + terminal_text(output) + note + '\n').toUtf8();
}

}  // namespace

CliRun::CliRun(CliOptions options, InputSet inputs, Writer out, Writer err, bool err_is_terminal,
               std::vector<ColorLine> colors, QObject* parent)
    : QObject(parent),
      _options(std::move(options)),
      _inputs(std::move(inputs)),
      _out(std::move(out)),
      _err(std::move(err)),
      _err_is_terminal(err_is_terminal),
      _progress([this](const QByteArray& bytes) { _err(bytes); }, err_is_terminal, _options.quiet) {
    if (_options.colors_source) {
        _inputs = {};
        for (const ColorLine& line : colors) {
            const std::filesystem::path video = exact_path(line.video);
            _inputs.videos.push_back({video, line.video, tree_of_named_video(video)});
        }
    }
    RunPlan plan = plan_of(_options, _inputs, std::move(colors));
    // The worker passes over entries that are not queued: a skipped video is never opened.
    if (_options.skip_existing) {
        _skipped = skip_existing_palettes(plan);
    }
    _worker = std::make_unique<ProcessingWorker>(std::move(plan));
    connect(_worker.get(), &ProcessingWorker::file_started, this, &CliRun::_on_file_started);
    connect(_worker.get(), &ProcessingWorker::file_progress, this, &CliRun::_on_file_progress);
    connect(_worker.get(), &ProcessingWorker::entry_finished, this, &CliRun::_on_entry_finished);
    connect(_worker.get(), &ProcessingWorker::all_completed, this, &CliRun::_on_all_completed);
}

CliRun::~CliRun() = default;

void CliRun::start() {
    if (_options.csv) {
        _write_result(csv_header());
    }
    _report_input_problems();
    _report_skipped();
    _worker->start();
}

void CliRun::interrupt() {
    _interrupted = true;
    _worker->cancel();
}

// With --skip-existing, the videos whose palette is already there are reported and left out.
void CliRun::_report_skipped() {
    for (const std::size_t i : _skipped) {
        const RunEntry& entry = _worker->plan().entries[i];
        const QString& video = _inputs.videos[i].text;
        const QString output = exact_text(entry.output);
        if (_options.json) {
            _write_result(json_skipped_line(video, entry.profile, output));
        } else if (!_options.quiet) {
            _write_result(palette_line(video, output, " (already there, skipped)"));
        }
    }
}

void CliRun::_report_input_problems() {
    for (const InputProblem& problem : _inputs.problems) {
        _fail(problem.text, problem.message);
        if (!problem.hint.isEmpty() && !_options.quiet) {
            _err((terminal_text(problem.text) + ": " + problem.hint + '\n').toUtf8());
        }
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

void CliRun::_on_entry_finished(int index, const EntryResult& result) {
    _progress.finish();
    const auto i = static_cast<std::size_t>(index);
    if (result.completed) {
        _report_made(i, result);
        return;
    }
    // The message is the same for every video that cannot be opened; the line adds why, when
    // the failure knows ("No such file or directory", "not a regular file"), since the message
    // alone leaves the user guessing. JSON keeps the message as it is.
    const QString& video = _inputs.videos[i].text;
    if (!result.reason.isEmpty()) {
        _fail(video, result.message, result.message + " (" + result.reason + ")");
        return;
    }
    _fail(video, result.message);
}

// The worker's path text is for display; ours keeps every byte of the name.
void CliRun::_report_made(std::size_t index, const EntryResult& result) {
    ++_done;
    const RunEntry& entry = _worker->plan().entries[index];
    const QString& video = _inputs.videos[index].text;
    const QString output = exact_text(entry.output);
    if (result.report) {
        _warn_if_incomplete(video, *result.report);
    }
    if (_options.csv) {
        _write_result(csv_rows(exact_bytes(video), result.colors, result.wedge_times));
    } else if (_options.json) {
        const auto shown = _options.colors_only() ? std::nullopt : std::optional<QString>(output);
        _write_result(json_result_line(
            video, entry.profile, shown, result.colors, result.report ? &*result.report : nullptr,
            _options.run.random_seed, result.reading, result.range, result.crop));
    } else if (!_options.quiet) {
        _write_result(palette_line(video, output));
    }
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
    if (_options.colors_only()) {
        _worker->cancel();
    }
}

void CliRun::_on_all_completed() {
    _progress.finish();
    _worker->wait();
    if (_interrupted) {
        if (!_options.quiet) {
            _write_resume_hint();
            _err(CANCELLED_LINE);
        }
        emit finished(EXIT_INTERRUPTED);
        return;
    }
    _write_summary();
    emit finished(_failures > 0 || _output_failed ? EXIT_SOME_FAILED : EXIT_ALL_DONE);
}

// An interrupted run says how far it came and how to go on from there, before the line that
// says it was cancelled (which stays the last).
void CliRun::_write_resume_hint() {
    const std::size_t videos = _inputs.videos.size();
    const std::size_t finished = static_cast<std::size_t>(_done) + _skipped.size();
    if (videos == 0 || finished >= videos) {
        return;
    }
    QString hint = QStringLiteral("%1 of %2 videos done.").arg(_done).arg(videos);
    // The colours alone leave nothing on disc that a second run could skip.
    if (!_options.colors_only() && !_options.colors_source) {
        hint += QStringLiteral(
            " To resume, run the same command with --skip-existing: it skips the palettes "
            "already made.");
    }
    _err((hint + '\n').toUtf8());
    if (_err_is_terminal) {
        _err("\r\x1b[K");  // as the progress bar leaves the line for what follows
    }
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
             .arg(_skipped.size())
             .arg(_warnings)
             .toUtf8());
}

}  // namespace tondoreel
