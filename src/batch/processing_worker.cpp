#include "batch/processing_worker.h"

#include "core/video/video_processor.h"

namespace tondoreel {

ProcessingWorker::ProcessingWorker(std::vector<VideoFile> files, int resolution,
                                   std::optional<std::filesystem::path> output_folder,
                                   bool transparent_bg, ProfileType profile_type,
                                   double cpu_limit, QObject* parent)
    : QThread(parent),
      _files(std::move(files)),
      _resolution(resolution),
      _output_folder(std::move(output_folder)),
      _transparent_bg(transparent_bg),
      _profile_type(profile_type),
      _cpu_limit(cpu_limit) {}

ProcessingWorker::~ProcessingWorker() = default;

void ProcessingWorker::cancel() { _cancelled = true; }

void ProcessingWorker::run() { emit all_completed(); }

}  // namespace tondoreel
