#pragma once

#include <QMetaType>
#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "batch/video_file.h"
#include "core/color/color_profile.h"
#include "core/color/rgb_color.h"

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
class ProcessingWorker : public QThread {
    Q_OBJECT

public:
    ProcessingWorker(std::vector<VideoFile> files, int resolution,
                     std::optional<std::filesystem::path> output_folder, bool transparent_bg,
                     ProfileType profile_type, double cpu_limit = 0.75, QObject* parent = nullptr);
    // Cancels and waits for the thread, so that an early release never destroys a running
    // thread or the extractor it is using.
    ~ProcessingWorker() override;

    // Safe from any thread, at any moment, any number of times; does not wait.
    void cancel();

    // Options for other front ends; call before `start`. The window uses the defaults:
    // NUM_WEDGES wedges and a palette file per video.
    void set_num_wedges(int num_wedges);
    // Without images the entry still ends with `file_completed`, with an empty path.
    void set_write_images(bool write_images);

signals:
    void file_started(int index);
    void file_progress(int index, double percent);
    void file_completed(int index, const QString& output_path);
    void file_error(int index, const QString& message);
    void all_completed();
    // The colours of an entry, right before its 85 % step.
    void file_colors(int index, const tondoreel::WedgeColors& colors);

protected:
    void run() override;

private:
    friend struct ProcessingWorkerProbe;

    enum class EntryOutcome { DONE, CANCELLED };

    void _process_queue();
    EntryOutcome _process_entry(int index, const VideoFile& entry);
    QString _render_and_save(int index, const VideoFile& entry, const WedgeColors& colors);

    std::vector<VideoFile> _files;
    int _resolution;
    std::optional<std::filesystem::path> _output_folder;
    bool _transparent_bg;
    ProfileType _profile_type;
    double _cpu_limit;
    int _num_wedges;
    bool _write_images = true;
    std::atomic<bool> _cancelled{false};
    std::unique_ptr<VideoProcessor> _owned_processor;
    std::atomic<VideoProcessor*> _processor{nullptr};
};

}  // namespace tondoreel

Q_DECLARE_METATYPE(tondoreel::WedgeColors)
