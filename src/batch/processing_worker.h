#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "batch/run_settings.h"
#include "batch/video_file.h"
#include "core/color/rgb_color.h"
#include "core/video/extraction_report.h"
#include "core/video/frame_source.h"

namespace tondoreel {

class VideoProcessor;

// The wedge colours of one video, as carried by `file_colors`.
using WedgeColors = std::vector<RgbColor>;

// The background thread of one run: walks a copy of the queue, turns every PENDING
// video into a palette file, and reports each step through its signals.
//
// Per processed entry the events are `file_started`, rising `file_progress` values, then
// either `file_colors`, 85, 95, 100 and `file_completed`, or `file_error`; an entry whose
// extraction was cancelled gets no closing event. `all_completed` is always last, once.
// `file_report` follows every extraction that ran to its end; `file_error_reason` comes right
// before a `file_error` whose failure knows why it happened.
//
// An entry whose palette cannot be written fails before its video is opened: when an earlier
// entry of the queue has the same palette path (palette_clash.h), or when its video is there
// but the palette's folder takes no new file the way the save would create it.
class ProcessingWorker : public QThread {
    Q_OBJECT

public:
    ProcessingWorker(std::vector<VideoFile> files, RunSettings settings, QObject* parent = nullptr);
    // Cancels and waits for the thread, so that an early release never destroys a running
    // thread or the extractor it is using.
    ~ProcessingWorker() override;

    // Safe from any thread, at any moment, any number of times; does not wait. An extraction
    // under way, or one about to begin, stops at its next frame read or wedge.
    void cancel();
    // Whether `cancel` has been called.
    bool cancel_requested() const { return _cancelled.load(std::memory_order_seq_cst); }

    // Where the run's extractor gets its frames: real decoders unless replaced before `start`.
    // Tests hand it scripted videos, to land a cancel at an exact point of an extraction.
    void set_frame_source_factory(FrameSourceFactory factory);

signals:
    void file_started(int index);
    void file_progress(int index, double percent);
    void file_completed(int index, const QString& output_path);
    void file_error(int index, const QString& message);
    void all_completed();
    // The colours of an entry, right before its 85 % step.
    void file_colors(int index, const tondoreel::WedgeColors& colors);
    // How much of its plan the entry's extraction could read.
    void file_report(int index, const tondoreel::ExtractionReport& report);
    // Why the entry is about to fail, when the failure says more than its message.
    void file_error_reason(int index, const QString& reason);

protected:
    void run() override;

private:
    friend struct ProcessingWorkerProbe;

    enum class EntryOutcome { DONE, CANCELLED };

    void _process_queue();
    EntryOutcome _process_entry(int index, const VideoFile& entry);
    QString _render_and_save(int index, const VideoFile& entry, const WedgeColors& colors);
    std::filesystem::path _output_path(const VideoFile& entry) const;
    QString _palette_clash(int index, const VideoFile& entry) const;

    bool _save_cancelled() const;

    std::vector<VideoFile> _files;
    RunSettings _settings;
    // Per entry, the earlier entry whose palette has the same path, if any.
    std::vector<std::optional<std::size_t>> _palette_owners;
    std::atomic<bool> _cancelled{false};
    // Handed to every extraction: unlike the extractor's own flag, which each extraction
    // clears when it begins, a stop requested here is never lost.
    std::stop_source _stop;
    FrameSourceFactory _frame_source_factory;  // empty: the extractor's own
    std::unique_ptr<VideoProcessor> _owned_processor;
    std::atomic<VideoProcessor*> _processor{nullptr};
};

}  // namespace tondoreel

Q_DECLARE_METATYPE(tondoreel::WedgeColors)
Q_DECLARE_METATYPE(tondoreel::ExtractionReport)
