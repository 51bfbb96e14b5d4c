#include "batch/processing_worker.h"

#include <exception>
#include <stdexcept>

#include "batch/entry_progress.h"
#include "batch/palette_folder.h"
#include "batch/path_text.h"
#include "core/naming/output_name.h"
#include "core/render/palette_renderer.h"
#include "core/video/video_open_error.h"
#include "core/video/video_processor.h"

namespace tondoreel {

namespace {

QString message_of(const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
}

// A video whose every planned read failed would otherwise become an all-black palette
// reported as made.
class NoFramesRead : public std::runtime_error {
public:
    NoFramesRead() : std::runtime_error("No frames could be read from video") {}
};

}  // namespace

ProcessingWorker::ProcessingWorker(std::vector<VideoFile> files, RunSettings settings,
                                   QObject* parent)
    : QThread(parent), _files(std::move(files)), _settings(std::move(settings)) {
    qRegisterMetaType<WedgeColors>("tondoreel::WedgeColors");
    qRegisterMetaType<ExtractionReport>("tondoreel::ExtractionReport");
}

ProcessingWorker::~ProcessingWorker() {
    cancel();
    wait();
}

void ProcessingWorker::cancel() {
    // Our flag first: whenever the extractor stops early because of this call, the check
    // after the extraction already sees the cancel and never mistakes the empty list for
    // "No colors extracted from video".
    _cancelled.store(true, std::memory_order_seq_cst);
    _stop.request_stop();
    if (VideoProcessor* processor = _processor.load(std::memory_order_seq_cst)) {
        processor->cancel();
    }
}

void ProcessingWorker::set_frame_source_factory(FrameSourceFactory factory) {
    _frame_source_factory = std::move(factory);
}

bool ProcessingWorker::_save_cancelled() const {
    return _settings.cancel_saves && _cancelled.load(std::memory_order_seq_cst);
}

void ProcessingWorker::run() {
    try {
        _process_queue();
    } catch (...) {
        // Failures of a file are reported by _process_entry; whatever else goes wrong (the
        // extractor cannot even be created) must still let the window leave its run state.
    }
    emit all_completed();
}

void ProcessingWorker::_process_queue() {
    _owned_processor = std::make_unique<VideoProcessor>(_settings.cpu_limit);
    if (_frame_source_factory) {
        _owned_processor->set_frame_source_factory(_frame_source_factory);
    }
    _processor.store(_owned_processor.get(), std::memory_order_seq_cst);

    for (std::size_t i = 0; i < _files.size(); ++i) {
        if (_cancelled.load(std::memory_order_seq_cst)) {
            return;
        }
        const VideoFile& entry = _files[i];
        if (entry.status != FileStatus::PENDING) {
            continue;
        }
        const int index = static_cast<int>(i);
        emit file_started(index);
        if (_process_entry(index, entry) == EntryOutcome::CANCELLED) {
            return;
        }
    }
}

ProcessingWorker::EntryOutcome ProcessingWorker::_process_entry(int index, const VideoFile& entry) {
    try {
        const auto on_progress = [this, index](int current, int total) {
            emit file_progress(index, extraction_percent(current, total));
        };
        Extraction extraction =
            _processor.load()->extract(entry.path, _settings.profile_type, _settings.num_wedges,
                                       on_progress, _stop.get_token());
        if (_cancelled.load(std::memory_order_seq_cst)) {
            return EntryOutcome::CANCELLED;
        }
        if (extraction.colors.empty()) {
            throw std::runtime_error("No colors extracted from video");
        }
        emit file_report(index, extraction.report);
        if (extraction.report.frames_read == 0) {
            throw NoFramesRead();
        }
        emit file_colors(index, extraction.colors);
        emit file_progress(index, COLORS_KNOWN_PERCENT);
        const QString output_path = _render_and_save(index, entry, extraction.colors);
        emit file_progress(index, FILE_WRITTEN_PERCENT);
        emit file_completed(index, output_path);
    } catch (const SaveCancelled&) {
        return EntryOutcome::CANCELLED;
    } catch (const VideoOpenError& e) {
        if (!e.reason().empty()) {
            emit file_error_reason(index, QString::fromStdString(e.reason()));
        }
        emit file_error(index, message_of(e));
    } catch (const std::exception& e) {
        emit file_error(index, message_of(e));
    } catch (...) {
        emit file_error(index, QStringLiteral("Unknown error"));
    }
    return EntryOutcome::DONE;
}

QString ProcessingWorker::_render_and_save(int index, const VideoFile& entry,
                                           const WedgeColors& colors) {
    if (!_settings.write_images) {
        return {};
    }
    const PaletteRenderer renderer(_settings.resolution);
    PaletteImage image = renderer.render(colors, _settings.transparent_bg);
    emit file_progress(index, IMAGE_PAINTED_PERCENT);
    std::filesystem::path output_path = entry.output;
    if (output_path.empty()) {
        output_path = output_path_for(entry.path, _settings.profile_type, _settings.output_folder);
    } else {
        make_folder_of(output_path);
    }
    renderer.save(image, output_path, [this] { return _save_cancelled(); });
    return path_to_text(output_path);
}

}  // namespace tondoreel
