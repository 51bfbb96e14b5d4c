#include "batch/processing_worker.h"

#include <exception>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "batch/entry_progress.h"
#include "batch/name_text.h"
#include "batch/palette_folder.h"
#include "batch/reading_watch.h"
#include "batch/watched_frame_source.h"
#include "core/color/random_source.h"
#include "core/render/palette_renderer.h"
#include "core/save/atomic_file.h"
#include "core/video/video_open_error.h"
#include "core/video/video_processor.h"

namespace tondoreel {

namespace {

QString message_of(const std::exception& e) {
    return display_text_from_bytes(e.what());
}

// A video whose every planned read failed would otherwise become an all-black palette
// reported as made.
class NoFramesRead : public std::runtime_error {
public:
    NoFramesRead() : std::runtime_error("No frames could be read from video") {}
};

// The run's stop ended the extraction: no closing event for the entry.
struct ExtractionStopped {};

// The reading of a video showed no sign of life for the run's read timeout.
class ReadingStalled : public std::runtime_error {
public:
    explicit ReadingStalled(std::chrono::milliseconds timeout)
        : std::runtime_error("No progress for " + seconds_text(timeout) +
                             " s; gave up on this video") {}

private:
    static std::string seconds_text(std::chrono::milliseconds timeout) {
        std::ostringstream text;
        text << std::chrono::duration<double>(timeout).count();
        return text.str();
    }
};

// One entry's reading, shared by the thread that reads and the worker that waits for it. The
// worker reads `extraction` and `error` only after the watch saw the reading finish.
struct Reading {
    ReadingWatch watch;
    Extraction extraction;
    std::exception_ptr error;
};

// Everything of an entry that touches its video or its palette's folder before the palette is
// drawn: the checks that its palette can be saved, and the extraction of its colours. Runs on
// a thread of its own, which the worker may give up on.
Extraction read_entry(const RunEntry& entry, const RunSettings& settings, VideoProcessor& processor,
                      ReadingWatch& watch) {
    // The same opening as the save's, so the same message as the save would give: found now,
    // before the whole decoding that would lead up to it. A video that is not there costs no
    // decoding; it fails at its opening with the message it always gets.
    std::error_code absent;
    if (settings.write_images && std::filesystem::exists(entry.video, absent)) {
        if (entry.make_folder) {
            make_folder_of(entry.output);  // a palette placed below the output folder
        }
        check_can_save(entry.output);
    }
    watch.beat();
    if (settings.random_seed) {
        seed_process_generator(*settings.random_seed);
    }
    return processor.extract(
        entry.video, entry.profile, settings.num_wedges,
        [&watch](int current, int total) { watch.report(current, total); }, watch.stop_token());
}

}  // namespace

ProcessingWorker::ProcessingWorker(RunPlan plan, QObject* parent)
    : QThread(parent), _plan(std::move(plan)) {
    qRegisterMetaType<EntryResult>("tondoreel::EntryResult");
}

ProcessingWorker::~ProcessingWorker() {
    cancel();
    wait();
}

void ProcessingWorker::cancel() {
    _stop.request_stop();
}

void ProcessingWorker::set_frame_source_factory(FrameSourceFactory factory) {
    _frame_source_factory = std::move(factory);
}

void ProcessingWorker::run() {
    try {
        _process_queue();
    } catch (...) {
        // Failures of a file are reported by _process_entry; whatever else goes wrong must
        // still let the window leave its run state.
    }
    emit all_completed();
}

void ProcessingWorker::_process_queue() {
    for (std::size_t i = 0; i < _plan.entries.size(); ++i) {
        if (_stop.stop_requested()) {
            return;
        }
        const RunEntry& entry = _plan.entries[i];
        if (!entry.queued) {
            continue;
        }
        const int index = static_cast<int>(i);
        emit file_started(index);
        if (_process_entry(index, entry) == EntryOutcome::CANCELLED) {
            return;
        }
    }
}

// An entry whose colours are known skips the extraction, and with it every progress step.
ProcessingWorker::EntryOutcome ProcessingWorker::_process_entry(int index, const RunEntry& entry) {
    const bool scan = !entry.known_colors;
    EntryResult result;
    if (!scan) {
        result.colors = *entry.known_colors;
    }
    if (!entry.clash.isEmpty()) {
        result.message = entry.clash;
        _fail(index, result);
        return EntryOutcome::DONE;
    }
    try {
        if (scan) {
            result.colors = _extract(index, entry, result);
            emit file_progress(index, COLORS_KNOWN_PERCENT);
        } else if (entry.make_folder) {
            make_folder_of(entry.output);
        }
        const QString output_path = _render_and_save(index, entry, result.colors, scan);
        if (scan) {
            emit file_progress(index, FILE_WRITTEN_PERCENT);
        }
        result.completed = true;
        _complete(index, output_path, result);
    } catch (const ExtractionStopped&) {
        return EntryOutcome::CANCELLED;
    } catch (const SaveCancelled&) {
        return EntryOutcome::CANCELLED;
    } catch (const VideoOpenError& e) {
        result.message = message_of(e);
        result.reason = QString::fromStdString(e.reason());
        _fail(index, result);
    } catch (const std::exception& e) {
        result.message = message_of(e);
        _fail(index, result);
    } catch (...) {
        result.message = QStringLiteral("Unknown error");
        _fail(index, result);
    }
    return EntryOutcome::DONE;
}

// Reads the entry on a thread of its own, handing its progress on from this one.
// Throws ExtractionStopped when the run's stop ended the extraction, ReadingStalled when the
// reading stopped showing signs of life; the colours otherwise.
WedgeColors ProcessingWorker::_extract(int index, const RunEntry& entry, EntryResult& result) {
    const auto reading = std::make_shared<Reading>();
    const std::shared_ptr<ReadingWatch> watch(reading, &reading->watch);
    // Every entry gets an extractor of its own: one given up on may still be in use.
    _processor = std::make_shared<VideoProcessor>(_plan.settings.cpu_limit);
    _processor->set_color_request(_plan.settings.color_request);
    _processor->set_frame_source_factory(watched_sources(_frame_source_factory, watch));
    _processor->set_stream_measure(watched_measure(watch));
    _processor->set_color_reader_factory(watched_readers(watch));
    _processor->set_stream_probe(watched_probe(watch));
    std::thread reader([reading, processor = _processor, entry, settings = _plan.settings] {
        try {
            reading->extraction = read_entry(entry, settings, *processor, reading->watch);
        } catch (...) {
            reading->error = std::current_exception();
        }
        reading->watch.finish();
    });
    const std::stop_callback forward(_stop.get_token(), [watch] { watch->request_stop(); });
    const ReadingWatch::End end =
        reading->watch.wait(_plan.settings.read_timeout, [this, index](int current, int total) {
            emit file_progress(index, extraction_percent(current, total));
        });
    if (end == ReadingWatch::End::STALLED) {
        // Whatever it is stuck in, it holds only what it shares with `reading`, and stops at
        // its next look at its stop, should it ever come back.
        reader.detach();
        if (_stop.stop_requested()) {
            throw ExtractionStopped{};
        }
        throw ReadingStalled(_plan.settings.read_timeout);
    }
    reader.join();
    if (reading->error) {
        std::rethrow_exception(reading->error);
    }
    Extraction& extraction = reading->extraction;
    // Whatever the extractor returned is discarded once the run is stopping. An extraction
    // that ended empty while the run goes on was stopped by the extractor's own cancel.
    if (_stop.stop_requested()) {
        throw ExtractionStopped{};
    }
    if (extraction.colors.empty()) {
        throw std::runtime_error("No colors extracted from video");
    }
    result.report = extraction.report;
    result.reading = extraction.reading;
    if (extraction.report.frames_read == 0) {
        throw NoFramesRead();
    }
    return std::move(extraction.colors);
}

QString ProcessingWorker::_render_and_save(int index, const RunEntry& entry,
                                           const WedgeColors& colors, bool report_progress) {
    if (!_plan.settings.write_images) {
        return {};
    }
    const PaletteRenderer renderer(_plan.settings.resolution);
    PaletteImage image = renderer.render(colors, _plan.settings.transparent_bg);
    if (report_progress) {
        emit file_progress(index, IMAGE_PAINTED_PERCENT);
    }
    // Whether the run's stop also abandons this save is the run's setting, read here once.
    const std::stop_token stop = _stop.get_token();
    const bool stoppable = _plan.settings.cancel_saves;
    renderer.save(image, entry.output, [&] { return stoppable && stop.stop_requested(); });
    return display_text(entry.output);
}

void ProcessingWorker::_complete(int index, const QString& output_path, const EntryResult& result) {
    emit file_completed(index, output_path);
    emit entry_finished(index, result);
}

void ProcessingWorker::_fail(int index, const EntryResult& result) {
    emit file_error(index, result.message);
    emit entry_finished(index, result);
}

}  // namespace tondoreel
