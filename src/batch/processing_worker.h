#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "batch/video_file.h"
#include "core/color/color_profile.h"

namespace tondoreel {

class VideoProcessor;

// The background thread of one run: walks a copy of the queue, turns every PENDING
// video into a palette file, and reports each step through its signals.
class ProcessingWorker : public QThread {
    Q_OBJECT

public:
    ProcessingWorker(std::vector<VideoFile> files, int resolution,
                     std::optional<std::filesystem::path> output_folder, bool transparent_bg,
                     ProfileType profile_type, double cpu_limit = 0.75,
                     QObject* parent = nullptr);
    ~ProcessingWorker() override;

    // Safe from any thread, at any moment, any number of times; does not wait.
    void cancel();

signals:
    void file_started(int index);
    void file_progress(int index, double percent);
    void file_completed(int index, const QString& output_path);
    void file_error(int index, const QString& message);
    void all_completed();

protected:
    void run() override;

private:
    std::vector<VideoFile> _files;
    int _resolution;
    std::optional<std::filesystem::path> _output_folder;
    bool _transparent_bg;
    ProfileType _profile_type;
    double _cpu_limit;
    std::atomic<bool> _cancelled{false};
    std::unique_ptr<VideoProcessor> _owned_processor;
    std::atomic<VideoProcessor*> _processor{nullptr};
};

}  // namespace tondoreel
