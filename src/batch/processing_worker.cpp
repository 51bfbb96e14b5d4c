#include "batch/processing_worker.h"

#include <exception>
#include <stdexcept>

#include "batch/path_text.h"
#include "core/naming/output_name.h"
#include "core/render/palette_renderer.h"
#include "core/video/video_processor.h"

namespace tondoreel {

namespace {

constexpr double EXTRACTION_SHARE = 80.0;
constexpr double COLORS_PERCENT = 85.0;
constexpr double RENDERED_PERCENT = 95.0;
constexpr double WRITTEN_PERCENT = 100.0;

QString message_of(const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

ProcessingWorker::ProcessingWorker(std::vector<VideoFile> files, int resolution,
                                   std::optional<std::filesystem::path> output_folder,
                                   bool transparent_bg, ProfileType profile_type, double cpu_limit,
                                   QObject* parent)
    : QThread(parent),
      _files(std::move(files)),
      _resolution(resolution),
      _output_folder(std::move(output_folder)),
      _transparent_bg(transparent_bg),
      _profile_type(profile_type),
      _cpu_limit(cpu_limit),
      _num_wedges(NUM_WEDGES) {
    qRegisterMetaType<WedgeColors>("tondoreel::WedgeColors");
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
    if (VideoProcessor* processor = _processor.load(std::memory_order_seq_cst)) {
        processor->cancel();
    }
}

void ProcessingWorker::set_num_wedges(int num_wedges) {
    _num_wedges = num_wedges;
}

void ProcessingWorker::set_write_images(bool write_images) {
    _write_images = write_images;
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
    _owned_processor = std::make_unique<VideoProcessor>(_cpu_limit);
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
            const double share = static_cast<double>(current) / static_cast<double>(total);
            emit file_progress(index, share * EXTRACTION_SHARE);
        };
        WedgeColors colors =
            _processor.load()->extract_colors(entry.path, _profile_type, _num_wedges, on_progress);
        if (_cancelled.load(std::memory_order_seq_cst)) {
            return EntryOutcome::CANCELLED;
        }
        if (colors.empty()) {
            throw std::runtime_error("No colors extracted from video");
        }
        emit file_colors(index, colors);
        emit file_progress(index, COLORS_PERCENT);
        const QString output_path = _render_and_save(index, entry, colors);
        emit file_progress(index, WRITTEN_PERCENT);
        emit file_completed(index, output_path);
    } catch (const std::exception& e) {
        emit file_error(index, message_of(e));
    } catch (...) {
        emit file_error(index, QStringLiteral("Unknown error"));
    }
    return EntryOutcome::DONE;
}

QString ProcessingWorker::_render_and_save(int index, const VideoFile& entry,
                                           const WedgeColors& colors) {
    if (!_write_images) {
        return {};
    }
    const PaletteRenderer renderer(_resolution);
    PaletteImage image = renderer.render(colors, _transparent_bg);
    emit file_progress(index, RENDERED_PERCENT);
    const std::filesystem::path output_path =
        output_path_for(entry.path, _profile_type, _output_folder);
    renderer.save(image, output_path);
    return path_to_text(output_path);
}

}  // namespace tondoreel
