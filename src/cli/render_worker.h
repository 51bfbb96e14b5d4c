#pragma once

#include <QThread>
#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

#include "batch/processing_worker.h"
#include "color_lines.h"

namespace tondoreel {

// Draws palettes from colours already computed (--from-colors), on its own thread, with the
// same events as ProcessingWorker so that the command reports both alike: per entry
// `file_started`, `file_colors`, then `file_completed` or `file_error`; a cancelled entry gets
// no closing event; `all_completed` comes last, once. A cancel also stops the save in
// progress, which leaves no file behind. With `make_folders` each output's folder is created
// first when missing.
class RenderWorker : public QThread {
    Q_OBJECT

public:
    // `clashes` holds, per entry, why its palette must not be written (an earlier line has its
    // palette's name); such an entry fails with that message. Empty: none.
    RenderWorker(std::vector<ColorLine> lines, std::vector<std::filesystem::path> outputs,
                 int resolution, bool transparent_bg, std::vector<QString> clashes = {},
                 bool make_folders = false, QObject* parent = nullptr);
    ~RenderWorker() override;

    // Safe from any thread, at any moment; does not wait.
    void cancel();

signals:
    void file_started(int index);
    void file_colors(int index, const tondoreel::WedgeColors& colors);
    void file_completed(int index, const QString& output_path);
    void file_error(int index, const QString& message);
    void all_completed();

protected:
    void run() override;

private:
    std::vector<ColorLine> _lines;
    std::vector<std::filesystem::path> _outputs;  // an empty path: leave this entry alone
    std::vector<QString> _clashes;
    int _resolution;
    bool _transparent_bg;
    bool _make_folders;  // --keep-tree: the outputs' folders are created as needed
    std::atomic<bool> _cancelled{false};
};

}  // namespace tondoreel
