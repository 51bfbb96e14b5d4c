#include "batch/processing_worker.h"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "batch/entry_progress.h"
#include "batch/name_text.h"
#include "batch/palette_clash.h"
#include "batch/palette_folder.h"
#include "core/color/random_source.h"
#include "core/naming/output_name.h"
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

    // Every entry of the queue holds its palette's name, whether it is processed now or was
    // done (or skipped) before: a later entry of the same name must not replace that file.
    std::vector<std::filesystem::path> palettes;
    if (_settings.write_images) {
        for (const VideoFile& entry : _files) {
            palettes.push_back(_output_path(entry));
        }
    }
    _palette_owners = earlier_palette_owners(palettes);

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
    if (const QString clash = _palette_clash(index, entry); !clash.isEmpty()) {
        emit file_error(index, clash);
        return EntryOutcome::DONE;
    }
    try {
        // The same opening as the save's, so the same message as the save would give: found
        // now, before the whole decoding that would lead up to it. A video that is not there
        // costs no decoding; it fails at its opening with the message it always gets.
        std::error_code absent;
        if (_settings.write_images && std::filesystem::exists(entry.path, absent)) {
            if (!entry.output.empty()) {
                make_folder_of(entry.output);  // a palette placed below the output folder
            }
            check_can_save(_output_path(entry));
        }
        const auto on_progress = [this, index](int current, int total) {
            emit file_progress(index, extraction_percent(current, total));
        };
        if (_settings.random_seed) {
            seed_process_generator(*_settings.random_seed);
        }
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
    const std::filesystem::path output_path = _output_path(entry);
    renderer.save(image, output_path, [this] { return _save_cancelled(); });
    return display_text(output_path);
}

// Where whoever queued the entry placed its palette, or else by the naming rule.
std::filesystem::path ProcessingWorker::_output_path(const VideoFile& entry) const {
    if (!entry.output.empty()) {
        return entry.output;
    }
    return output_path_for(entry.path, _settings.profile_type, _settings.output_folder);
}

// Empty unless an earlier entry of the queue has this entry's palette path.
QString ProcessingWorker::_palette_clash(int index, const VideoFile& entry) const {
    const auto i = static_cast<std::size_t>(index);
    if (i >= _palette_owners.size() || !_palette_owners[i]) {
        return {};
    }
    return palette_clash_message(display_text(_output_path(entry)),
                                 display_text(_files[*_palette_owners[i]].path));
}

}  // namespace tondoreel
